#!/usr/bin/env bash
# A watched match's move told through a real notification server: on a display of its own
# (Xvfb) with dunst on a private session bus, the staged brenlow-cli watches the first match of a
# demo feed and updates until dunst shows its notification, which is then captured.
#   notification-check.sh STAGED_BRENLOW_CLI FEED_URL ICON_FOLDER WORK_FOLDER SCREENSHOT.png
# Run under dbus-run-session, on a bus that starts no service of its own. Exits 77 where Xvfb or dunst is missing.
set -euo pipefail
cli=$1 url=$2 icons=$3 work=$4 screenshot=$5
command -v Xvfb >/dev/null && command -v dunst >/dev/null && command -v dunstctl >/dev/null ||
  { echo "Xvfb or dunst is not installed: skipped"; exit 77; }
fail() { echo "notification-check: $*" >&2; exit 1; }

pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
fifo=$work/displayfd
mkfifo "$fifo"
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x300x24 3>"$fifo" 2>/dev/null &
pids+=($!)
read -r display <"$fifo"
export DISPLAY=:$display
printf '[global]\n    icon_path = %s\n    width = 420\n    origin = top-right\n    offset = 20x20\n' \
  "$icons" >"$work/dunstrc"
dunst -config "$work/dunstrc" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  dunstctl is-paused >/dev/null 2>&1 && break
  sleep 0.1
done

folder=$work/notified
mkdir -p "$folder"
export XDG_CONFIG_HOME=$work/notified-config
"$cli" --dir "$folder" --feed-url "$url" --format tsv update >/dev/null 2>&1 ||
  fail "the first update failed"
first=$("$cli" --dir "$folder" --format tsv soccer | awk -F'\t' 'NR == 2 { print $1 "|" $2 "|" $6 }')
"$cli" --dir "$folder" --watch "$first" soccer >/dev/null || fail "could not watch $first"
for _ in $(seq 30); do
  "$cli" --dir "$folder" --feed-url "$url" --format json soccer update >"$work/notified.json" ||
    fail "an update failed"
  [ "$(dunstctl count displayed)" -gt 0 ] && break
  sleep 0.2
done
[ "$(dunstctl count displayed)" -gt 0 ] || fail "no notification of a watched match in 30 updates"
! grep -q '"warning"' "$work/notified.json" || fail "an update warned: $(cat "$work/notified.json")"
if command -v xwd >/dev/null && command -v xwdtopnm >/dev/null && command -v pnmtopng >/dev/null; then
  sleep 0.5
  xwd -root -display "$DISPLAY" | xwdtopnm 2>/dev/null | pnmtopng >"$screenshot"
  echo "notification-check: the notification is in $screenshot"
fi
echo "notification-check: dunst showed the watched match's notification"
