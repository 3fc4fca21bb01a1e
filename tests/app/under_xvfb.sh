#!/bin/sh
# Runs a test program on a display of its own: a fresh Xvfb, gone when the test ends, with
# `--window-manager NAME` a window manager on it too. Skips (status 77) where either is not
# installed.
manager=
if [ "$1" = --window-manager ]; then
    manager=$2
    shift 2
fi
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
if [ -n "$manager" ] && ! command -v "$manager" >/dev/null; then
    echo "$manager is not installed: skipped"
    exit 77
fi
fifo=$(mktemp -u) && mkfifo "$fifo" || exit 1
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$fifo" 2>/dev/null &
server=$!
trap 'kill $wm $bus $server 2>/dev/null; rm -f "$fifo" "$fifo.bus"' EXIT
read -r display <"$fifo" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$display QT_QPA_PLATFORM=xcb
# Under AddressSanitizer, what the desktop's libraries keep is no leak of ours.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/system-leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
if [ -n "$manager" ]; then
    # xfwm4 reads its settings over a session bus: one of its own, gone with the test, and
    # what the bus starts for it goes with the bus.
    if command -v dbus-daemon >/dev/null; then
        address=unix:path=$fifo.bus
        dbus-daemon --session --nofork --address="$address" >/dev/null 2>&1 &
        bus=$!
        DBUS_SESSION_BUS_ADDRESS=$address NO_AT_BRIDGE=1 "$manager" >/dev/null 2>&1 &
    else
        "$manager" >/dev/null 2>&1 &
    fi
    wm=$!
    # It takes the screen within a moment; a window mapped before would go unframed.
    sleep 1
fi
"$@"
