#!/usr/bin/env bash
# Fails when a file includes a layer above its own, or Qt outside the layers that may use it.
# Usage: tests/layers_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"

# Each layer and the project folders its files may include.
declare -A allowed=(
  [platform]="platform"
  [platform/qt]="platform"
  [feed]="feed platform"
  [odds]="odds platform"
  [board]="board odds feed platform"
  [links]="links"
  [app]="app board odds feed links platform"
  [cli]="cli app board odds feed links platform"
)
qt_layers=" platform/qt app cli "

status=0
for layer in "${!allowed[@]}"; do
  for file in "$layer"/*.h "$layer"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r included; do
      folder=${included%/*}
      top=${folder%%/*}
      ok=false
      for permitted in ${allowed[$layer]}; do
        [ "$top" = "$permitted" ] && ok=true
      done
      # Within platform, only platform/qt itself and the layers above it may use Qt's side.
      if [ "$folder" = "platform/qt" ] && [[ "$qt_layers" != *" $layer "* ]]; then
        ok=false
      fi
      if ! $ok; then
        echo "$file: includes \"$included\" from a layer above $layer" >&2
        status=1
      fi
    done < <(sed -n 's/^#include "\([a-z_]*\/[a-z_/]*\.h\)".*/\1/p' "$file")
    if [[ "$qt_layers" != *" $layer "* ]] && grep -qE '^#include <Q[A-Za-z]*>' "$file"; then
      echo "$file: includes Qt outside the window's layers" >&2
      status=1
    fi
  done
done
exit $status
