#!/bin/sh
# Runs a test program on a display of its own: a fresh Xvfb, gone when the test ends. Skips
# (status 77) where Xvfb is not installed.
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
fifo=$(mktemp -u) && mkfifo "$fifo" || exit 1
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$fifo" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$fifo"' EXIT
read -r display <"$fifo" || { echo "Xvfb did not start"; exit 1; }
DISPLAY=:$display QT_QPA_PLATFORM=xcb "$@"
