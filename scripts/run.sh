#!/usr/bin/env bash
# Installs what is missing, builds Brenlow (the same build as scripts/test.sh), starts a local
# demo feed server, fetches a first feed and opens the window on your display with --feed-url
# pointing at the server. The demo server stops when the window closes.
# BRENLOW_DEMO_PORT picks the server's port (default 8787); BRENLOW_DEMO_INTERVAL the seconds
# the server wants between two feeds (default 120, as the operator); BUILD_DIR the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

port=${BRENLOW_DEMO_PORT:-8787}
interval=${BRENLOW_DEMO_INTERVAL:-120}
build_dir=${BUILD_DIR:-build}
url="http://127.0.0.1:$port/xmloddsfeed/tessarineodds.aspx"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot" >&2
    echo "open. Run this from a desktop session, or use the headless driver, for example:" >&2
    echo "  $build_dir/bin/brenlow-cli --feed-url $url basketball decimals" >&2
    exit 1
fi
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "Port $port on 127.0.0.1 is already taken; pick another, for example:" >&2
    echo "  BRENLOW_DEMO_PORT=8788 scripts/run.sh" >&2
    exit 1
fi

scripts/install-deps.sh
if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENLOW_WERROR=ON
fi
cmake --build "$build_dir" --target brenlow brenlow-cli brenlow-demo-feed-server

log=$(mktemp)
"$build_dir/tools/demo_feed_server/brenlow-demo-feed-server" --port "$port" --interval "$interval" \
    >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$log"' EXIT
# The server prints its address once it listens, or ends with its reason.
until grep -q '^Serving' "$log"; do
    if ! kill -0 "$server" 2>/dev/null; then
        cat "$log" >&2
        echo "The demo feed server could not start on port $port; BRENLOW_DEMO_PORT picks another." >&2
        exit 1
    fi
    sleep 0.1
done

# The first Update fills odds.xml beside the program, so the window opens with a table. Its exit
# status is 1 on a first start, whose missing odds.xml shows "File not found" before the Update;
# an Update that fails shows its error again in the window.
"$build_dir/bin/brenlow-cli" --feed-url "$url" update >/dev/null || true
"$build_dir/bin/brenlow" --feed-url "$url"
