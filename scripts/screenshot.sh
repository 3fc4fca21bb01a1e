#!/usr/bin/env bash
# Starts the Brenlow window on a private virtual X server (Xvfb) and saves a screenshot of it.
#
#   scripts/screenshot.sh [OUTPUT.png]              default: docs/screenshot.png
#   scripts/screenshot.sh --chart [OUTPUT.png]      default: docs/odds-history-chart.png
#   scripts/screenshot.sh --marks [OUTPUT.png]      default: docs/odds-movement.png
#
# --chart captures the odds history window instead: brenlow-chart-screenshot
# (scripts/chart_screenshot) records a drifting book into a fresh history, opens the window of
# its liveliest match with the pointer over the chart, in UTC so that the picture repeats;
# --decimals after --chart shows decimal odds. --marks shows the window after an Update that
# moved some prices, the first match watched: brenlow-cli installs a drifted feed over the first
# from a loopback server.
#
# Installs what is missing (with sudo when not root), builds brenlow and brenlow-feedgen
# (BUILD_DIR, default: build), writes a generated odds.xml beside a temporary copy of the
# executable, starts it on its own display, waits for the window, captures it, and then stops
# everything it started and removes its temporary files. Needs no display of its own.
#
# Environment: BUILD_DIR (build folder, default build); FEED_BYTES (size of the generated
# feed, default 200000); SCREENSHOT_TIMEOUT (seconds to wait for the window, default 30);
# SCALE (QT_SCALE_FACTOR for the window, default 1); SCREEN (the virtual screen's WIDTHxHEIGHT,
# default 1024x768 times SCALE, so the scaled window fits whole).
#
#   SCALE=1.5 scripts/screenshot.sh /tmp/screenshot-1.5.png
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

chart=false
marks=false
chart_arguments=()
if [ "${1:-}" = --marks ]; then
  marks=true
  shift
elif [ "${1:-}" = --chart ]; then
  chart=true
  shift
  if [ "${1:-}" = --decimals ]; then
    chart_arguments=(--decimals)
    shift
  fi
fi
if $chart; then
  output=${1:-docs/odds-history-chart.png}
elif $marks; then
  output=${1:-docs/odds-movement.png}
else
  output=${1:-docs/screenshot.png}
fi
case $output in
  /*) ;;
  *) output="$root/$output" ;;
esac
build_dir=${BUILD_DIR:-build}
feed_bytes=${FEED_BYTES:-200000}
timeout=${SCREENSHOT_TIMEOUT:-30}
scale=${SCALE:-1}
screen=${SCREEN:-$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 1024 * s + 0.5, 768 * s + 0.5 }')}
if ! [[ $screen =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "screenshot: SCREEN must be WIDTHxHEIGHT, not $screen" >&2
  exit 2
fi

say() { echo "screenshot: $*" >&2; }

# --- packages -----------------------------------------------------------------------------
scripts/install-deps.sh
tools=(xvfb imagemagick x11-utils)
missing=()
for package in "${tools[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
  fi
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- build --------------------------------------------------------------------------------
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
find_program() { # name: the program of that name in the build folder, bin/ first
  find "$build_dir/bin" "$build_dir" -type f -name "$1" -perm -u+x -print -quit 2>/dev/null
}
if $chart; then
  cmake --build "$build_dir" --target brenlow-chart-screenshot
  exe=$(find_program brenlow-chart-screenshot)
  if [ -z "$exe" ]; then
    say "brenlow-chart-screenshot not found under $build_dir"
    exit 1
  fi
else
  cmake --build "$build_dir" --target brenlow brenlow-cli brenlow-feedgen
  exe=$(find_program brenlow)
  cli=$(find_program brenlow-cli)
  feedgen=$(find_program brenlow-feedgen)
  if [ -z "$exe" ] || [ -z "$feedgen" ]; then
    say "brenlow or brenlow-feedgen not found under $build_dir"
    exit 1
  fi
fi

# --- a private run ------------------------------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/brenlow-shot.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir "$work/exe"
program=$(basename "$exe")
cp "$exe" "$work/exe/$program"
if $marks; then
  # Two drifted feeds: the first as odds.xml, the second installed over it by brenlow-cli from a
  # loopback web server, so that the history holds one Update that moved some prices.
  mkdir "$work/feeds"
  "$feedgen" --bytes "$feed_bytes" --sequence 2 --out "$work/feeds" >/dev/null
  cp "$work/feeds/feed-1.xml" "$work/exe/odds.xml"
  touch -d '10 minutes ago' "$work/exe/odds.xml"
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/feeds" >/dev/null 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && break
    sleep 0.1
  done
  # The table's first match is watched, so that its star shows too.
  first=$(XDG_CONFIG_HOME="$work/config" "$cli" --dir "$work/exe" --format tsv |
    awk -F'\t' 'NR == 2 { print $1 "|" $2 "|" $6 }')
  XDG_CONFIG_HOME="$work/config" "$cli" --dir "$work/exe" --watch "$first" >/dev/null
  XDG_CONFIG_HOME="$work/config" "$cli" --dir "$work/exe" \
    --feed-url "http://127.0.0.1:$port/feed-2.xml" update >/dev/null
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
elif ! $chart; then
  "$feedgen" --bytes "$feed_bytes" --out "$work/exe/odds.xml"
fi

# Xvfb picks a free display number itself and writes it to fd 3 once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq $((timeout * 10))); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    cat "$work/xvfb.log" >&2
    say "Xvfb did not start"
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  say "Xvfb did not start within $timeout s"
  exit 1
fi
display=":$(head -n 1 "$work/display")"
say "virtual display $display, $screen, scale $scale"

zone=()
if $chart; then
  zone=(TZ=UTC)
fi
(
  cd "$work/exe"
  exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" LC_ALL=C.UTF-8 XDG_CONFIG_HOME="$work/config" \
    "${zone[@]}" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "./$program" "${chart_arguments[@]}"
) >"$work/brenlow.log" 2>&1 &
app_pid=$!

# How xwininfo finds the window: the main window by its name, Brenlow; the history window,
# whose name holds its match, by its id. Fails while there is no such window.
window_selector() {
  if $chart; then
    local id
    id=$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null |
      awk '/"Odds history: / { print $1; exit }')
    [ -n "$id" ] && echo "-id $id"
  else
    echo "-name Brenlow"
  fi
}

# Wait until the window is mapped; a window manager is absent, so it has no frame and its
# position is where the program put it.
geometry=""
for _ in $(seq $((timeout * 10))); do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    cat "$work/brenlow.log" >&2
    say "$program ended before its window appeared"
    app_pid=""
    exit 1
  fi
  # shellcheck disable=SC2086 # the selector is an option and its value
  if selector=$(window_selector) && info=$(DISPLAY="$display" xwininfo $selector 2>/dev/null) &&
     grep -q 'Map State: IsViewable' <<<"$info"; then
    x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    w=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    h=$(awk '/^ *Height:/ {print $2}' <<<"$info")
    geometry="${w}x${h}+${x}+${y}"
    break
  fi
  sleep 0.1
done
if [ -z "$geometry" ]; then
  cat "$work/brenlow.log" >&2
  say "the window did not appear within $timeout s"
  exit 1
fi
sleep 1 # let the first paint finish
say "window at $geometry"

import -display "$display" -window root "$work/screen.png"
mkdir -p "$(dirname "$output")"
convert "$work/screen.png" -crop "$geometry" +repage "$output"
say "saved $output"
