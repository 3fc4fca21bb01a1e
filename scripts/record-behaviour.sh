#!/usr/bin/env bash
# Records what brenlow-cli shows for generated and hostile feeds, with every action, and for
# Updates against the demo feed server, one file per run, so that a change meant to keep
# behaviour can be checked with `diff -r BEFORE AFTER`.
# Usage: scripts/record-behaviour.sh BUILD_DIR OUT_DIR [FEEDS]   (FEEDS: default 300)
set -euo pipefail
cd "$(dirname "$0")/.."

build=$1
out=$2
count=${3:-300}
cli=$build/bin/brenlow-cli
[ -x "$cli" ] || cli=$build/cli/brenlow-cli
feedgen=$build/tools/feed_generator/brenlow-feedgen
server=$build/tools/demo_feed_server/brenlow-demo-feed-server
export LC_ALL=C QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'kill "${server_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$out" "$work/feeds"

# Generated feeds of many sizes, and hostile variants of them: cut short, bytes flipped, NULs,
# Ctrl-Z, lone CRs and LF-only lines, a very long line.
for ((i = 0; i < count / 2; i++)); do
    "$feedgen" --bytes $((2000 + i * 997)) --seed "$i" --out "$work/feeds/gen-$i.xml"
done
python3 - "$work/feeds" "$count" <<'PY'
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261213)
generated = sorted(f for f in os.listdir(folder) if f.startswith("gen-"))
for i in range(count - len(generated)):
    data = bytearray(open(os.path.join(folder, rng.choice(generated)), "rb").read())
    kind = i % 6
    if kind == 0:
        data = data[: rng.randrange(len(data))]
    elif kind == 1:
        for _ in range(rng.randrange(1, 40)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    elif kind == 2:
        for _ in range(rng.randrange(1, 20)):
            data.insert(rng.randrange(len(data)), rng.choice([0, 26, 13]))
    elif kind == 3:
        data = data.replace(b"\r\n", b"\n" if i % 2 else b"\r")
    elif kind == 4:
        at = rng.randrange(len(data))
        data[at:at] = bytes(rng.randrange(256) for _ in range(300000))
    else:
        lines = data.split(b"\r\n")
        rng.shuffle(lines)
        data = b"\r\n".join(lines)
    open(os.path.join(folder, "hostile-%d.xml" % i), "wb").write(bytes(data))
PY

every_action=(football soccer basketball baseball tennis golf american decimals
              betnow morebets signup logon footer dblclick)
sports=(football soccer basketball baseball tennis golf)
n=0
for feed in "$work"/feeds/*.xml; do
    name=$(basename "$feed" .xml)
    mkdir -p "$work/dir"
    cp "$feed" "$work/dir/odds.xml"
    # Every sport in both formats for the first feeds, two sports for the rest.
    if ((n++ < 40)); then chosen=("${sports[@]}"); else chosen=(soccer basketball); fi
    for sport in "${chosen[@]}"; do
        for format in american decimals; do
            "$cli" --dir "$work/dir" "$sport" "$format" >"$out/$name-$sport-$format.txt" 2>&1 ||
                echo "exit $?" >>"$out/$name-$sport-$format.txt"
        done
    done
    "$cli" --dir "$work/dir" "${every_action[@]}" >"$out/$name-every-action.txt" 2>&1 ||
        echo "exit $?" >>"$out/$name-every-action.txt"
    rm -rf "$work/dir"
done

# Updates: a first one installs a fresh feed, a second one within two minutes gets the wait
# message. The feed's stamp is the time it was made, so the label is left out.
port=$((20000 + RANDOM % 20000))
"$server" --port "$port" >/dev/null 2>&1 &
server_pid=$!
sleep 1
mkdir -p "$work/update"
url=http://127.0.0.1:$port/xmloddsfeed/tessarineodds.aspx
for run in first second; do
    { "$cli" --dir "$work/update" --feed-url "$url" update soccer decimals 2>&1 ||
        echo "exit $?"; } | grep -v '^label: ' >"$out/update-$run.txt"
done
{ "$cli" --dir "$work/update" --feed-url "ftp://127.0.0.1:$port/x" update 2>&1 ||
    echo "exit $?"; } >"$out/update-other-scheme.txt"
echo "recorded $(ls "$out" | wc -l) runs in $out"
