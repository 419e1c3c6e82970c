#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all: the timings of the
# glossary core with their summary against the targets, then the peak memory
# of building and of loading glossaries of 100,000 and 1,000,000 terms.
# Usage: bench/run.sh [BUILD_DIR [BENCHMARK_ARGS...]]   (BUILD_DIR defaults to build/bench)
#   e.g. bench/run.sh build/bench --benchmark_filter='^(Load|Save)/'
# The glossary files go to a temporary folder under $QM_BENCH_TMPDIR (default
# $TMPDIR or /tmp): put it on the disk you want the save and load figures for.
# Exits non-zero when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
shift || true

generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_BENCH=ON \
    -DQM_BUILD_TESTS=OFF -DQM_BUILD_GUI=OFF >/dev/null
if ! grep -q '^benchmark_DIR:PATH=/' "$build/CMakeCache.txt"; then
    echo "Google Benchmark is missing: apt-get install libbenchmark-dev" >&2
    exit 1
fi
cmake --build "$build" -j "$(nproc)" --target qm_bench_glossary qm_bench_memory qm_bench_reading

tmp=$(mktemp -d "${QM_BENCH_TMPDIR:-${TMPDIR:-/tmp}}/quillmere-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export QM_BENCH_TMPDIR=$tmp

status=0
"$build/bench/qm_bench_glossary" --benchmark_color=false "$@" | tee "$tmp/timings.txt" || status=$?

# Peak memory, one process per measurement (ru_maxrss only grows).
: >"$tmp/memory.txt"
for terms in 100000 1000000; do
    file="$tmp/memory-$terms.qmd"
    for step in "build $terms $file" "load $file"; do
        # shellcheck disable=SC2086 # the words of $step are the arguments
        "$build/bench/qm_bench_memory" $step | tee -a "$tmp/memory.txt" || status=$?
    done
    rm -f "$file"
done

# Reading suggestions for the 1,000,000 names (MeCab; skipped without its dictionary).
"$build/bench/qm_bench_reading" 1000000 | tee "$tmp/reading.txt" || status=$?

echo
echo "==== Summary ($(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)) ===="
sed -n '/^Summary/,$p' "$tmp/timings.txt"
cat "$tmp/memory.txt"
grep -E '^(target|single|first)' "$tmp/reading.txt" || true
exit "$status"
