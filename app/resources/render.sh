#!/usr/bin/env bash
# Renders the committed PNG pictures from their SVG sources.
# The build uses the PNGs only; run this after editing an SVG and commit both.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"

if ! command -v rsvg-convert >/dev/null; then
  echo "render.sh: rsvg-convert not found (apt-get install librsvg2-bin)" >&2
  exit 1
fi

render() { # svg size png
  rsvg-convert --width "$2" --height "$2" --keep-aspect-ratio "$1" --output "$3"
}

# Application icon. 16 and 32 pixels have their own sources drawn on whole pixels
# (icons/brenlow-16.svg, icons/brenlow-32.svg); the other sizes are drawn from
# icons/brenlow.svg, which is laid out on a 24-unit grid. 16 to 48 go into the program;
# 64 to 256 only into the desktop's icon theme when installed.
for size in 16 24 32 48 64 128 256; do
  source=icons/brenlow.svg
  if [ -f "icons/brenlow-$size.svg" ]; then
    source="icons/brenlow-$size.svg"
  fi
  render "$source" "$size" "icons/brenlow-$size.png"
done

# Button glyphs: 16 x 16, the football 17 x 17.
for svg in glyphs/svg/*.svg; do
  name=$(basename "$svg" .svg)
  size=16
  if [ "$name" = football ]; then
    size=17
  fi
  render "$svg" "$size" "glyphs/$name.png"
done
