#!/usr/bin/env bash
# Checks what scripts/package.sh built: lintian on the Debian package; a staged install
# (DESTDIR) of the user build whose desktop entry and AppStream metadata validate, whose
# brenlow-cli fetches from a loopback demo server into $XDG_DATA_HOME/brenlow/ or, without
# XDG_DATA_HOME, into $HOME/.local/share/brenlow/, whose programs print their version, and whose
# brenlow-cli completion lies where bash-completion looks and parses, and whose systemd user
# units pass systemd-analyze verify and are off until the user turns them on.
# PACKAGE_DIR as for scripts/package.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

package_dir=${PACKAGE_DIR:-build-package}
build_dir=$package_dir/user
app_id=$(sed -n 's/.*AppId = "\(.*\)";/\1/p' "$build_dir/generated/build_config.h")
work=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

echo "== lintian"
lintian --fail-on error,warning "$build_dir"/brenlow_*.deb 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error,warning "$build_dir"/brenlow_*.deb >/dev/null 2>&1 || fail "lintian found problems"

echo "== staged install"
DESTDIR="$work/stage" cmake --install "$build_dir" --prefix /usr >/dev/null
stage=$work/stage/usr
desktop-file-validate "$stage/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$stage/share/metainfo/$app_id.metainfo.xml"
for size in 16x16 24x24 32x32 48x48 64x64 128x128 256x256; do
  [ -f "$stage/share/icons/hicolor/$size/apps/$app_id.png" ] || fail "no $size icon"
done
[ -f "$stage/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"
man --warnings -l "$stage/share/man/man1/brenlow.1.gz" >/dev/null
man --warnings -l "$stage/share/man/man1/brenlow-cli.1.gz" >/dev/null
completions=$(pkg-config --variable=completionsdir bash-completion 2>/dev/null || echo /usr/share/bash-completion/completions)
[ -f "$work/stage$completions/brenlow-cli" ] || fail "no bash completion in $completions"
bash -n "$work/stage$completions/brenlow-cli" || fail "the bash completion does not parse"
QT_QPA_PLATFORM=offscreen "$stage/bin/brenlow" --version 2>/dev/null | grep -qx "Brenlow [0-9.]*" ||
  fail "brenlow --version printed no version"
"$stage/bin/brenlow-cli" --version | grep -qx "brenlow-cli [0-9.]*" ||
  fail "brenlow-cli --version printed no version"

echo "== systemd user units"
units=$stage/lib/systemd/user
for unit in brenlow-update.service brenlow-update.timer; do
  [ -f "$units/$unit" ] || fail "no $unit in /usr/lib/systemd/user"
done
# Off until the user turns the timer on: no preset, no enabling link, no maintainer script.
[ -z "$(find "$work/stage" -name '*.preset' -o -name '*.wants')" ] || fail "the timer is enabled at install"
control=$(dpkg-deb --ctrl-tarfile "$build_dir"/brenlow_*.deb | tar -t)
! grep -Eq '(pre|post)(inst|rm)$' <<<"$control" || fail "the package runs scripts at install"
# The units name brenlow-cli, which systemd-analyze looks up on this machine, where it is not
# installed: the copies it checks name the staged program instead. It finds the manual pages of
# Documentation= through MANPATH and needs a user manager's runtime folder; it reports some
# problems without failing, so any output fails here.
mkdir "$work/units" "$work/runtime"
sed "s|^ExecStart=brenlow-cli |ExecStart=$stage/bin/brenlow-cli |" "$units/brenlow-update.service" \
  >"$work/units/brenlow-update.service"
grep -q "^ExecStart=$stage/bin/brenlow-cli " "$work/units/brenlow-update.service" ||
  fail "the service does not start brenlow-cli by name"
cp "$units/brenlow-update.timer" "$work/units/"
verified=$(XDG_RUNTIME_DIR="$work/runtime" MANPATH="$stage/share/man" systemd-analyze --user verify \
  "$work/units/brenlow-update.service" "$work/units/brenlow-update.timer" 2>&1) ||
  fail "systemd-analyze verify: $verified"
[ -z "$verified" ] || fail "systemd-analyze verify: $verified"
# Never sooner than the two minutes the operator asks for between updates.
delays=$(grep -E '^On[A-Za-z]*Sec=' "$units/brenlow-update.timer") || fail "the timer sets no delay"
while IFS='=' read -r key value; do
  micros=$(systemd-analyze timespan "$value" | sed -n 's/^ *μs: //p')
  [ "${micros:-0}" -ge 120000000 ] || fail "the timer's $key=$value is under two minutes"
done <<<"$delays"

echo "== staged brenlow-cli against a loopback demo server"
# Port 0: the system picks a free port, which the server prints; interval 0 answers every
# request with a whole feed.
"$build_dir/tools/demo_feed_server/brenlow-demo-feed-server" --port 0 --interval 0 >"$work/server.out" &
server=$!
for _ in $(seq 100); do
  grep -q '^Serving' "$work/server.out" && break
  sleep 0.1
done
url=$(sed -n 's/^Serving odds feeds at //p' "$work/server.out")
[ -n "$url" ] || fail "the demo server did not start"

fetch() { # expected-folder env-args...
  local expected=$1
  shift
  # The first start finds no odds.xml and says "File not found"; the update then fills it, so
  # the run ends well.
  local status=0
  env "$@" "$stage/bin/brenlow-cli" --feed-url "$url" update >"$work/table.txt" 2>/dev/null ||
    status=$?
  [ "$status" = 0 ] || fail "brenlow-cli exited with $status, not 0 for an update that installed a feed"
  grep -qx 'error: File not found.' "$work/table.txt" || fail "no first-start error printed"
  [ -s "$expected/odds.xml" ] || fail "no odds.xml in $expected"
  [ "$(stat -c %a "$expected")" = 700 ] || fail "$expected is not private"
  grep -q '^label: .*GMT' "$work/table.txt" || fail "no last-updated label printed"
  grep -Eq '^grid: ([3-9]|[1-9][0-9]+) ' "$work/table.txt" || fail "no table printed"
}
mkdir "$work/home"
fetch "$work/data/brenlow" HOME="$work/home" XDG_DATA_HOME="$work/data"
fetch "$work/home/.local/share/brenlow" -u XDG_DATA_HOME HOME="$work/home"

echo "== a watched match's notification through dunst"
# Where the machine has a virtual display and dunst; skipped (status 77) where not.
mkdir "$work/icons"
cp "$stage/share/icons/hicolor/48x48/apps/$app_id.png" "$work/icons/"
status=0
dbus-run-session --config-file=tests/support/session-bus.conf -- scripts/notification-check.sh "$stage/bin/brenlow-cli" "$url" "$work/icons" \
  "$work" "$package_dir/notification.png" || status=$?
[ "$status" = 0 ] || [ "$status" = 77 ] || fail "no notification through dunst"

echo "== the timer's service in a user session"
# The units as a user's manager finds them, the staged program for brenlow-cli and the loopback
# server for the operator's address; everything else as shipped.
session_home=$work/session-home
mkdir -p "$session_home/.local/share/systemd/user"
sed "s|^ExecStart=brenlow-cli |ExecStart=$stage/bin/brenlow-cli --feed-url $url |" \
  "$units/brenlow-update.service" >"$session_home/.local/share/systemd/user/brenlow-update.service"
cp "$units/brenlow-update.timer" "$session_home/.local/share/systemd/user/"
session() {
  HOME=$session_home scripts/in-user-session.sh "$work/journal" bash -c "$1"
}
# The first start in a fresh home logs the first start's error, fills the folder and succeeds;
# so does the second. Turned on, the timer runs in the next session.
session 'systemctl --user start brenlow-update.service &&
         systemctl --user start brenlow-update.service &&
         systemctl --user enable brenlow-update.timer 2>/dev/null' ||
  fail "the service did not succeed twice, or the timer could not be turned on"
[ -s "$session_home/.local/share/brenlow/odds.xml" ] || fail "the service filled no odds.xml"
session 'systemctl --user is-active --quiet brenlow-update.timer' ||
  fail "the timer turned on does not run in the next session"
# The first start's error is in the journal; the table, whose every line holds a tab, is not.
grep -q '^error: File not found\.$' "$work/journal" || fail "the service's error is not in the journal"
! grep -q $'\t' "$work/journal" || fail "the service's table went to the journal"
echo "package checks passed"
