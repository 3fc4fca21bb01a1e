#!/usr/bin/env bash
# Builds Release into its own folder, generates the feeds, runs each measurement beside its
# reference tool in alternation and prints every ratio next to its target.
# Usage: bench/run.sh [ROUNDS] (default 5). Wall-clock medians over the rounds.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
scripts/install-deps.sh
build=${BENCH_BUILD_DIR:-build-bench}
# The build's output is kept out of the figures but shown in full when it fails.
quietly() {
    local log
    log=$(mktemp)
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "bench/run.sh: failed: $*" >&2
        exit 1
    fi
    rm -f "$log"
}
quietly cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRENLOW_WERROR=ON \
    -DBRENLOW_BUILD_TESTS=OFF
quietly cmake --build "$build" --target brenlow-cli brenlow-feedgen bench_rebuild bench_install_feed \
    bench_window brenlow-bench-install brenlow-bench-download brenlow-bench-table brenlow-bench-history \
    brenlow-bench-empty-window brenlow
# Built only where xcb's development files are.
cmake --build "$build" --target brenlow-bench-first-paint >/dev/null 2>&1 || true

work=$(mktemp -d)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

feedgen=$build/tools/feed_generator/brenlow-feedgen
cli=$build/bin/brenlow-cli

# --- feeds -----------------------------------------------------------------------------------
echo "== generating feeds in $work"
mkdir -p "$work/64" "$work/256" "$work/1" "$work/absent" "$work/tiny" "$work/install" "$work/cp" "$work/dl"
"$feedgen" --bytes $((64 << 20)) --seed 1 --out "$work/64/odds.xml"
"$feedgen" --bytes $((256 << 20)) --seed 1 --out "$work/256/odds.xml"
"$feedgen" --bytes $((1 << 20)) --seed 1 --out "$work/1/odds.xml"
# 64 MiB with the selected sport (Soccer) left out: a larger feed less its Soccer competitions.
"$feedgen" --bytes $((75 << 20)) --seed 2 --out "$work/absent-full.xml" >/dev/null
awk '/<Competition id="SOC"/ { skip = 1 } !skip { print } /<\/Competition>/ { skip = 0 }' \
    "$work/absent-full.xml" >"$work/absent/odds.xml"
rm "$work/absent-full.xml"
# About 1 KiB: the first whole lines of the small feed.
awk '{ total += length($0) + 1; if (total > 1024) exit; print }' "$work/1/odds.xml" \
    >"$work/tiny/odds.xml"
for feed in absent tiny; do
    echo "$work/$feed/odds.xml: $(stat -c %s "$work/$feed/odds.xml") bytes," \
        "$(grep -c '<Competition id="SOC"' "$work/$feed/odds.xml" || true) Soccer competitions"
done
feed64=$work/64/odds.xml
feed1=$work/1/odds.xml
feed256=$work/256/odds.xml

# --- helpers ---------------------------------------------------------------------------------
# Milliseconds of wall time of one run of a command, its output discarded.
elapsed_ms() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }'
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# A Google Benchmark's real time in ms: binary, filter, extra arguments.
gbench_ms() {
    local binary=$1 filter=$2
    shift 2
    "$binary" --benchmark_filter="$filter" --benchmark_min_time=0.5 --benchmark_format=json \
        "$@" 2>/dev/null |
        python3 -c 'import json, sys; print("%.3f" % json.load(sys.stdin)["benchmarks"][0]["real_time"])'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }

# Serves FOLDER over HTTP on a free loopback port until stop_server; returns once FILE is served.
serve() {
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    python3 -m http.server "$port" --bind 127.0.0.1 --directory "$1" >/dev/null 2>&1 &
    server_pid=$!
    for _ in $(seq 50); do
        curl -s -o /dev/null "http://127.0.0.1:$port/$2" && break
        sleep 0.1
    done
}

stop_server() {
    kill "$server_pid"
    wait "$server_pid" 2>/dev/null || true
    server_pid=
}

results=()
# Records "name|figure|ratio|target" and prints the line: ratio <= target passes.
report() {
    local name=$1 figure=$2 ratio=$3 target=$4 verdict
    verdict=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (r <= t) ? "PASS" : "MISS" }')
    results+=("$(printf '%-46s %-40s %7.2f <= %-5s %s' "$name" "$figure" "$ratio" "$target" \
        "$verdict")")
    echo "${results[-1]}"
}

# Records a figure shown for context, without a target.
inform() {
    results+=("$(printf '%-46s %-40s %7.2f    %-5s %s' "$1" "$2" "$3" "" context)")
    echo "${results[-1]}"
}

# The count goes to a file: grep stops at the first match when its output is /dev/null.
grep_lines() { grep -c '<line name=' "$1" >"$work/grep-count"; }

# --- 1 and 6: engine rebuild beside wc -l; linearity ----------------------------------------
# wc -l reads the file and finds its line ends: about the least a line scanner must do. Linearity
# compares 64 MiB with 256 MiB, both far beyond the processor's cache.
echo "== 1, 6: engine rebuild (Google Benchmark) beside wc -l, $rounds rounds"
size64=$(stat -c %s "$feed64")
size256=$(stat -c %s "$feed256")
# The machine's speed drifts between rounds, so each figure is the median of each round's own
# ratio of neighbouring runs.
rebuild64=() rebuild256=() wc64=() read_limit=() linearity=()
for ((round = 0; round < rounds; round++)); do
    rebuild64+=("$(gbench_ms "$build/bench/bench_rebuild" 'odds.xml' "$feed64")")
    wc_round=()
    for _ in 1 2 3; do wc_round+=("$(elapsed_ms wc -l "$feed64")"); done
    wc64+=("$(printf '%s\n' "${wc_round[@]}" | median)")
    read_limit+=("$(ratio "${rebuild64[-1]}" "${wc64[-1]}")")
    rebuild256+=("$(gbench_ms "$build/bench/bench_rebuild" 'odds.xml' "$feed256")")
    linearity+=("$(awk -v a="${rebuild256[-1]}" -v b="${rebuild64[-1]}" -v n="$size256" \
        -v m="$size64" 'BEGIN { print a / (b * n / m) }')")
done
r64=$(printf '%s\n' "${rebuild64[@]}" | median)
r256=$(printf '%s\n' "${rebuild256[@]}" | median)
w64=$(printf '%s\n' "${wc64[@]}" | median)
report "1 rebuild 64 MiB / wc -l" "$r64 ms / $w64 ms" "$(printf '%s\n' "${read_limit[@]}" | median)" 1.5
report "6 rebuild 256 MiB / (size ratio x 64 MiB)" "$r256 ms / ($(awk -v n="$size256" -v m="$size64" 'BEGIN { printf "%.2f", n / m }') x $r64 ms)" \
    "$(printf '%s\n' "${linearity[@]}" | median)" 1.1
rm -rf "$work/256"

# --- 2: the whole program --------------------------------------------------------------------
echo "== 2: brenlow-cli --dir beside grep -c, $rounds rounds"
cli64=() grepc=()
for ((round = 0; round < rounds; round++)); do
    cli64+=("$(elapsed_ms "$cli" --dir "$work/64")")
    grepc+=("$(elapsed_ms grep_lines "$feed64")")
done
c64=$(printf '%s\n' "${cli64[@]}" | median)
gc=$(printf '%s\n' "${grepc[@]}" | median)
report "2 brenlow-cli 64 MiB / grep -c" "$c64 ms / $gc ms" "$(ratio "$c64" "$gc")" 5

# --- 3: memory -------------------------------------------------------------------------------
echo "== 3: peak RSS of brenlow-cli, 64 MiB without Soccer beside 1 KiB"
rss_big=() rss_tiny=()
for ((round = 0; round < 3; round++)); do
    rss_big+=("$(/usr/bin/time -f %M "$cli" --dir "$work/absent" 2>&1 >/dev/null | tail -1)")
    rss_tiny+=("$(/usr/bin/time -f %M "$cli" --dir "$work/tiny" 2>&1 >/dev/null | tail -1)")
done
mb=$(printf '%s\n' "${rss_big[@]}" | median)
mt=$(printf '%s\n' "${rss_tiny[@]}" | median)
report "3 peak RSS, MiB above the 1 KiB feed's" "$mb KiB - $mt KiB" \
    "$(awk -v a="$mb" -v b="$mt" 'BEGIN { print (a - b) / 1024 }')" 4

# --- 3b, 3c: memory of the table and of huge lines --------------------------------------------
# Peak RSS of one rebuild (brenlow-bench-table), less that of the 1 KiB feed.
table_peak() { "$build/bench/brenlow-bench-table" "$1"; }
read -r _ _ base_rss < <(table_peak "$work/tiny")
match_lines() { # COUNT: a Soccer competition of COUNT matches, every line as the scanner cuts it
    awk -v n="$1" 'BEGIN {
        print "<?xml version=\"1.0\"?>"; print "<Odds stamp=\"12-12-2026 21:30:05 GMT\">"
        print "<Competition id=\"SOC\" sprtyp=\"FB\">"
        for (i = 0; i < n; i++) {
            print "<Match>"; printf "      <Name>Home %d v Away %d</Name>\n", i, i
            print "      <Date>12-12-2026 21:30</Date>"; print "<Bet type=\"SM\">"
            print "<line name=\"odds1\">+150</line>"; print "<line name=\"oddsdraw\">+220</line>"
            print "<line name=\"odds2\">-110</line>"; print "</Bet>"; print "</Match>"
        }
        print "</Competition>" }'
}
echo "== 3b: peak RSS of a rebuild with 1,000,000 rows, against the cells' text + 48 bytes a row"
mkdir -p "$work/rows"
match_lines 1000000 >"$work/rows/odds.xml"
read -r rows text rss < <(table_peak "$work/rows")
report "3b table RSS above baseline / (text + 48 B x rows)" "$rss KiB - $base_rss KiB, $rows rows, $text B" \
    "$(awk -v r="$rss" -v b="$base_rss" -v t="$text" -v n="$rows" 'BEGIN { print (r - b) * 1024 / (t + 48 * n) }')" 1
rm -rf "$work/rows"

big_mb=${BIG_LINE_MB:-500}
echo "== 3c: peak RSS with one line of $big_mb MB in the competition, against the line"
# The huge line as a team name and as the stamp, which the table and the caption must hold.
big_text() { head -c $((big_mb * 1000000 / $1)) /dev/zero | tr '\0' "$2"; }
mkdir -p "$work/big"
for place in team stamp; do
    case $place in
    team) { match_lines 1 | head -4; printf '      <Name>'; big_text 2 a; printf ' v '; big_text 2 b
            echo '</Name>'; match_lines 1 | tail -n +6; } ;;
    stamp) { echo '<?xml version="1.0"?>'; big_text 1 s; echo; match_lines 3 | tail -n +3; } ;;
    esac >"$work/big/odds.xml"
    line=$(wc -L <"$work/big/odds.xml")
    read -r _ _ rss < <(table_peak "$work/big")
    report "3c $place line: RSS above baseline / line" "$rss KiB - $base_rss KiB, $line B" \
        "$(awk -v r="$rss" -v b="$base_rss" -v l="$line" 'BEGIN { print (r - b) * 1024 / l }')" 1.25
done
rm -rf "$work/big"

echo "== 3d: brenlow-cli with the 1 MiB feed and a 512 MiB line after it, beside wc -l, 3 rounds"
# Outside the competition the line is passed over as it streams by: the program holds none of
# it and takes little longer than reading it. Once NUL bytes, once text without the opener.
mkdir -p "$work/outside"
for fill in nul text; do
    { cat "$feed1"; head -c $((512 << 20)) /dev/zero | if [ $fill = text ]; then tr '\0' o; else cat; fi
      echo; } >"$work/outside/odds.xml"
    rss=() times=() 
    for ((round = 0; round < 3; round++)); do
        rss+=("$(/usr/bin/time -f %M "$cli" --dir "$work/outside" 2>&1 >/dev/null | tail -1)")
        rss_small=$(/usr/bin/time -f %M "$cli" --dir "$work/1" 2>&1 >/dev/null | tail -1)
        rss[-1]=$((rss[-1] - rss_small))
        times+=("$(ratio "$(elapsed_ms "$cli" --dir "$work/outside")" \
            "$(elapsed_ms wc -l "$work/outside/odds.xml")")")
    done
    report "3d 512 MiB $fill line outside: RSS above 1 MiB feed's" "$(printf '%s\n' "${rss[@]}" | median) KiB" \
        "$(awk -v r="$(printf '%s\n' "${rss[@]}" | median)" 'BEGIN { print r / 1024 }')" 64
    report "3d 512 MiB $fill line outside: time / wc -l" "median of per-round ratios" \
        "$(printf '%s\n' "${times[@]}" | median)" 2
done
rm -rf "$work/outside"

# --- 4: Update -------------------------------------------------------------------------------
echo "== 4: installFeed beside cp (and beside cp with the copy synced to disk), $rounds rounds"
# Each writes a new file on a settled disk: the removal of the previous copy, and the discard of
# its blocks that the next sync would otherwise wait for, stay outside every timing.
settle() { rm -f "$work/install/odds.xml" "$work/cp/odds.xml" && sync; }
install=() copy=() copysync=()
for ((round = 0; round < rounds; round++)); do
    settle
    install+=("$(elapsed_ms "$build/bench/brenlow-bench-install" "$feed64" "$work/install")")
    settle
    copy+=("$(elapsed_ms cp "$feed64" "$work/cp/odds.xml")")
    settle
    copysync+=("$(elapsed_ms sh -c 'cp "$1" "$2" && sync "$2"' sh "$feed64" "$work/cp/odds.xml")")
done
settle
mi=$(printf '%s\n' "${install[@]}" | median)
mc=$(printf '%s\n' "${copy[@]}" | median)
ms=$(printf '%s\n' "${copysync[@]}" | median)
# cp leaves its copy in memory, while the Update's copy is on disk before it takes the place of
# odds.xml; the second line compares like with like.
inform "4a installFeed 64 MiB / cp" "$mi ms / $mc ms" "$(ratio "$mi" "$mc")"
report "4a' installFeed 64 MiB / (cp; sync FILE)" "$mi ms / $ms ms" "$(ratio "$mi" "$ms")" 1.2

echo "== 4: download from 127.0.0.1 beside curl -s -o, $rounds rounds"
serve "$work/64" odds.xml
url=http://127.0.0.1:$port/odds.xml
download=() fetch=()
for ((round = 0; round < rounds; round++)); do
    download+=("$(elapsed_ms "$build/bench/brenlow-bench-download" "$url" "$work/dl/temp")")
    fetch+=("$(elapsed_ms curl -s -o "$work/dl/curl" "$url")")
done
cmp -s "$work/dl/temp" "$feed64" || { echo "download differs from the feed" >&2; exit 1; }
stop_server
md=$(printf '%s\n' "${download[@]}" | median)
mf=$(printf '%s\n' "${fetch[@]}" | median)
report "4b download 64 MiB / curl -s -o" "$md ms / $mf ms" "$(ratio "$md" "$mf")" 1.2

echo "== 4: an Update of 64 MiB with its odds history beside (curl; cp; sync; grep -c), $rounds rounds"
# A drifted feed after one the history already holds, as every Update of a timer finds it.
mkdir -p "$work/drift" "$work/ref"
"$feedgen" --bytes $((64 << 20)) --sequence 2 --out "$work/drift" >/dev/null
serve "$work/drift" feed-1.xml
updates=() references=()
for ((round = 0; round < rounds; round++)); do
    rm -rf "$work/update" && mkdir "$work/update"
    cp "$work/drift/feed-1.xml" "$work/update/odds.xml"
    "$cli" --dir "$work/update" --feed-url "http://127.0.0.1:$port/feed-1.xml" update >/dev/null 2>&1
    sync
    updates+=("$(elapsed_ms "$cli" --dir "$work/update" --feed-url "http://127.0.0.1:$port/feed-2.xml" \
        --format tsv update)")
    rm -f "$work/ref/temp" "$work/ref/odds.xml" && sync
    references+=("$(elapsed_ms sh -c 'curl -s -o "$1/temp" "$2" && cp "$1/temp" "$1/odds.xml" &&
        sync "$1/odds.xml" && grep -c "<line name=" "$1/odds.xml"' sh "$work/ref" \
        "http://127.0.0.1:$port/feed-2.xml")")
done
stop_server
rm -rf "$work/drift" "$work/update" "$work/ref"
mu=$(printf '%s\n' "${updates[@]}" | median)
mr=$(printf '%s\n' "${references[@]}" | median)
report "4c Update 64 MiB with history / (curl; cp; sync; grep -c)" "$mu ms / $mr ms" \
    "$(ratio "$mu" "$mr")" 1.5

# --- 5: the window ---------------------------------------------------------------------------
echo "== 5: the window, sport and back with ~15,000 rows, beside the two engine rebuilds"
switch=() engine=() marked=()
for ((round = 0; round < 3; round++)); do
    switch+=("$(gbench_ms "$build/bench/bench_window" 'BM_SwitchSportAndBack$')")
    marked+=("$(gbench_ms "$build/bench/bench_window" 'BM_SwitchSportAndBackWithMarks')")
    engine+=("$(gbench_ms "$build/bench/bench_window" 'BM_EngineRebuildsAlone')")
done
sw=$(printf '%s\n' "${switch[@]}" | median)
en=$(printf '%s\n' "${engine[@]}" | median)
# No reference tool here: one switch, handler and repaint, against the 100 ms within which a
# response feels immediate; the share of the engine's rebuild is shown beside it.
report "5 window: one sport switch, ms" "$(awk -v a="$sw" -v b="$en" 'BEGIN { printf "%.1f ms, engine %.1f ms of it", a / 2, b / 2 }')" \
    "$(awk -v a="$sw" 'BEGIN { print a / 2 }')" 100
# The same with a history beside the feed and the marks of the prices that moved at its latest
# Update drawn.
sm=$(printf '%s\n' "${marked[@]}" | median)
report "5 window: one sport switch with marks, ms" "$(awk -v a="$sm" 'BEGIN { printf "%.1f ms", a / 2 }')" \
    "$(awk -v a="$sm" 'BEGIN { print a / 2 }')" 100

# --- 7: start-up ------------------------------------------------------------------------------
echo "== 7: brenlow-cli with a 300 kB feed beside an empty Qt Widgets program, $rounds rounds"
mkdir -p "$work/300"
"$feedgen" --bytes 300000 --seed 1 --out "$work/300/odds.xml" >/dev/null
empty=$build/bench/brenlow-bench-empty-window
export QT_QPA_PLATFORM=offscreen
start_ratio=() cli_start=() empty_start=()
for ((round = 0; round < rounds; round++)); do
    cli_round=() empty_round=()
    for _ in 1 2 3 4 5; do
        cli_round+=("$(elapsed_ms "$cli" --dir "$work/300")")
        empty_round+=("$(elapsed_ms "$empty")")
    done
    cli_start+=("$(printf '%s\n' "${cli_round[@]}" | median)")
    empty_start+=("$(printf '%s\n' "${empty_round[@]}" | median)")
    start_ratio+=("$(ratio "${cli_start[-1]}" "${empty_start[-1]}")")
done
rss_cli=() rss_empty=()
for ((round = 0; round < 3; round++)); do
    rss_cli+=("$(/usr/bin/time -f %M "$cli" --dir "$work/300" 2>&1 >/dev/null | tail -1)")
    rss_empty+=("$(/usr/bin/time -f %M "$empty" 2>&1 >/dev/null | tail -1)")
done
unset QT_QPA_PLATFORM
# And the window on an X server, where one is at hand: the time from start to its first map.
# Without a session bus the accessibility bridge would try to launch one at every start, which
# no desktop does, so the bus address leads nowhere instead.
first_paint=$build/bench/brenlow-bench-first-paint
map_ratio=() map_window=() map_empty=()
if [ -x "$first_paint" ] && command -v Xvfb >/dev/null; then
    display=:$((90 + RANDOM % 100))
    # -noreset: the server must outlive each program, its only client.
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 1
    # The window reads odds.xml beside its program.
    cp "$build/bin/brenlow" "$work/300/"
    for ((round = 0; round < rounds; round++)); do
        window_round=() empty_round=()
        for _ in 1 2 3 4 5; do
            window_round+=("$(DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus \
                QT_QPA_PLATFORM=xcb "$first_paint" "$work/300/brenlow")")
            empty_round+=("$(DISPLAY=$display QT_QPA_PLATFORM=xcb "$first_paint" "$empty")")
        done
        map_window+=("$(printf '%s\n' "${window_round[@]}" | median)")
        map_empty+=("$(printf '%s\n' "${empty_round[@]}" | median)")
        map_ratio+=("$(ratio "${map_window[-1]}" "${map_empty[-1]}")")
    done
    kill "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null || true
fi
report "7 brenlow-cli start / empty Qt program" \
    "$(printf '%s\n' "${cli_start[@]}" | median) ms / $(printf '%s\n' "${empty_start[@]}" | median) ms" \
    "$(printf '%s\n' "${start_ratio[@]}" | median)" 1.3
mc=$(printf '%s\n' "${rss_cli[@]}" | median)
me=$(printf '%s\n' "${rss_empty[@]}" | median)
report "7 brenlow-cli peak RSS, MiB above the empty's" "$mc KiB - $me KiB" \
    "$(awk -v a="$mc" -v b="$me" 'BEGIN { print (a - b) / 1024 }')" 8
if [ ${#map_ratio[@]} -gt 0 ]; then
    report "7 window first map on Xvfb / empty Qt program" \
        "$(printf '%s\n' "${map_window[@]}" | median) ms / $(printf '%s\n' "${map_empty[@]}" | median) ms" \
        "$(printf '%s\n' "${map_ratio[@]}" | median)" 1.3
fi

# --- odds history: recording, the store's size, previous odds, one match's changes ---------------
echo "== odds history (its own medians over $rounds rounds)"
mkdir -p "$work/history"
"$build/bench/brenlow-bench-history" "$work/history" "$rounds" | tee "$work/history.txt"

echo
echo "== summary ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) CPUs)"
printf '%s\n' "${results[@]}"
sed 's/^/8 history: /' "$work/history.txt"
