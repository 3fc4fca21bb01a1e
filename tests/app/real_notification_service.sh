#!/bin/sh
# One notification through dunst, a real notification service that refuses arguments of wrong
# types: sent, shown, and its default action, invoked as a click would, reported back. Runs under
# under_xvfb.sh and with_session_bus.sh; skips (status 77) where dunst is not installed.
#   real_notification_service.sh SEND_NOTIFICATION
send=$1
command -v dunst >/dev/null && command -v dunstctl >/dev/null ||
    { echo "dunst is not installed: skipped"; exit 77; }
out=$(mktemp) && config=$(mktemp) || exit 1
# Its defaults, whatever the user's own settings.
dunst -config "$config" >/dev/null 2>&1 &
dunst=$!
trap 'kill $dunst $sender 2>/dev/null; rm -f "$out" "$config"' EXIT

# Waits up to five seconds for `$@` to succeed.
within_five_seconds() {
    for _ in $(seq 50); do
        "$@" && return 0
        sleep 0.1
    done
    echo "still not true after five seconds: $*"
    return 1
}

within_five_seconds dunstctl is-paused >/dev/null 2>&1 || exit 1
"$send" --action --wait-activation 20 "Everton v Chelsea" "Draw +230 → +210" >"$out" &
sender=$!
shown() { test "$(dunstctl count displayed)" = 1; }
within_five_seconds shown || { cat "$out"; exit 1; }
dunstctl action 0
wait $sender
status=$?
cat "$out"
[ $status -eq 0 ] && grep -qx 'sent \([0-9]*\)' "$out" &&
    [ "$(sed -n 's/^sent //p' "$out")" = "$(sed -n 's/^activated //p' "$out")" ]
