#!/usr/bin/env bash
# Installs what is missing, builds Brenlow against a local demo feed server, fetches a first
# feed and opens the window on your display. The demo server stops when the window closes.
# BRENLOW_DEMO_PORT picks the server's port (default 8787); BUILD_DIR the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
port=${BRENLOW_DEMO_PORT:-8787}
build_dir=${BUILD_DIR:-build-demo}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRENLOW_FEED_HOST="127.0.0.1:$port" -DBRENLOW_BUILD_TESTS=OFF -DBRENLOW_BUILD_BENCH=OFF
cmake --build "$build_dir" --target brenlow brenlow-cli brenlow-demo-feed-server

"$build_dir/tools/demo_feed_server/brenlow-demo-feed-server" --port "$port" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        break
    fi
    sleep 0.1
done

# The first Update fills odds.xml beside the program, so the window opens with a table.
"$build_dir/app/brenlow-cli" update >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot" >&2
    echo "open. Run this from a desktop session, or use the headless driver, for example:" >&2
    echo "  $build_dir/app/brenlow-cli basketball decimals" >&2
    exit 1
fi
"$build_dir/app/brenlow"
