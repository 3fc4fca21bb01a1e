#!/usr/bin/env bash
# Runs a command in a user session of its own: a systemd user manager started as a login starts
# one, for the home in $HOME, and stopped when the command ends. A second call is the next login.
# It needs root, for a private mount namespace whose /run tells systemd that it runs the system
# and holds a stand-in journal, which appends every stream that the services write to JOURNAL.
# The command's exit status is the script's.
# Usage: in-user-session.sh JOURNAL COMMAND...
set -euo pipefail

if [ "${1:-}" != --private ]; then
  exec unshare --mount --propagation private "$0" --private "$@"
fi
shift
journal=$1
shift

mount -t tmpfs -o mode=755 tmpfs /run
mkdir -p /run/systemd/system /run/systemd/journal
XDG_RUNTIME_DIR=/run/user/$(id -u)
export XDG_RUNTIME_DIR
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The services' streams come as a header of seven lines, then the text.
python3 -c '
import socket, sys, threading
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind("/run/systemd/journal/stdout")
server.listen(16)
print("listening", flush=True)
lock = threading.Lock()
def keep(connection):
    with connection:
        while data := connection.recv(65536):
            with lock, open(sys.argv[1], "ab") as journal:
                journal.write(data)
while True:
    connection, _ = server.accept()
    threading.Thread(target=keep, args=(connection,), daemon=True).start()
' "$journal" >"$XDG_RUNTIME_DIR/journal.out" &
tap=$!
manager=
stop() {
  if [ -n "$manager" ]; then
    systemctl --user exit >/dev/null 2>&1 || kill "$manager"
    wait "$manager" || true
  fi
  kill "$tap"
}
trap stop EXIT
for _ in $(seq 100); do
  grep -q listening "$XDG_RUNTIME_DIR/journal.out" && break
  sleep 0.1
done

/lib/systemd/systemd --user >"$XDG_RUNTIME_DIR/manager.log" 2>&1 &
manager=$!
state=
for _ in $(seq 100); do
  state=$(systemctl --user is-system-running 2>/dev/null) || true
  case $state in running | degraded) break ;; esac
  sleep 0.1
done
case $state in
  running | degraded) ;;
  *)
    echo "in-user-session: the user manager did not start (${state:-no answer})" >&2
    cat "$XDG_RUNTIME_DIR/manager.log" >&2
    exit 1
    ;;
esac
"$@"
