#!/bin/sh
# Runs a test program on a session bus of its own, gone when the test ends, on which no
# installed service starts on demand. Skips (status 77) where the bus or the test notification
# service's Python modules are not installed.
command -v dbus-run-session >/dev/null || { echo "dbus-run-session is not installed: skipped"; exit 77; }
/usr/bin/python3 -c 'import dbus, gi.repository.GLib' 2>/dev/null ||
    { echo "python3-dbus or python3-gi is not installed: skipped"; exit 77; }
# Under AddressSanitizer, what libdbus keeps until exit is no leak of ours.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/../app/system-leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec dbus-run-session --config-file="$(dirname "$0")/session-bus.conf" -- "$@"
