#!/usr/bin/env bash
# The layer check on small trees of one file each: it must refuse every include that runs upward
# or brings Qt below the window's layers, and pass the includes the layers may use.
# Usage: tests/layers_test_cases.sh LAYERS_TEST
set -uo pipefail
check=$1

# expected result, file, the line it holds
cases=(
  "fails feed/a.cpp #include \"odds/odds_table.h\""
  "fails platform/a.cpp #include \"board/update.h\""
  "fails platform/a.cpp #include \"platform/qt/shown_text.h\""
  "fails platform/a.h #include <QString>"
  "fails feed/a.cpp #include <QObject>"
  "fails odds/a.cpp #include \"app/main_window.h\""
  "fails odds/a.cpp #include \"links/links.h\""
  "fails links/a.cpp #include \"platform/errors.h\""
  "fails app/a.cpp #include \"cli/cli_driver.h\""
  "fails platform/qt/a.cpp #include \"board/update.h\""
  "passes cli/a.cpp #include \"app/main_window.h\""
  "passes app/a.cpp #include \"platform/qt/message_box.h\""
  "passes app/a.cpp #include <QWidget>"
  "fails odds/a.cpp #include \"feed/download_file.h\""
  "passes board/a.cpp #include \"feed/download_file.h\""
  "passes platform/qt/a.cpp #include \"platform/errors.h\""
)

status=0
for entry in "${cases[@]}"; do
  read -r expected file line <<<"$entry"
  tree=$(mktemp -d)
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$line" >"$tree/$file"
  if "$check" "$tree" 2>/dev/null; then result=passes; else result=fails; fi
  rm -rf "$tree"
  if [ "$result" != "$expected" ]; then
    echo "$file with $line: the check $result" >&2
    status=1
  fi
done
exit $status
