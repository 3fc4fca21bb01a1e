#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its seed corpus for a while.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] (default 10). New findings stop the run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
scripts/install-deps.sh
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRENLOW_FUZZ=ON -DBRENLOW_WERROR=ON
cmake --build "$build_dir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "$build_dir"/tests/fuzz/fuzz_*; do
    name=$(basename "$target")
    corpus=tests/fuzz/corpus/$name
    # New inputs go to a scratch folder, so a run never rewrites the committed corpus.
    mkdir -p "$work/$name"
    echo "== $name: ${seconds}s"
    "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/$name-" -print_final_stats=1 "$work/$name" "$corpus" 2>&1 |
        grep -E '^(stat::number_of_executed_units|==|SUMMARY|Done)' || true
    if ls "$work/$name-"* >/dev/null 2>&1; then
        echo "$name found a failing input:" >&2
        ls "$work/$name-"* >&2
        exit 1
    fi
done
