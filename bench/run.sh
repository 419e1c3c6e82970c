#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all: the timings of the
# glossary core with their summary against the targets, the peak memory of
# building and of loading glossaries of 100,000 and 1,000,000 terms and of
# reading a large settings file and CSVs of tiny rows, and CSV import
# against load.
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
cmake --build "$build" -j "$(nproc)" --target qm_bench_glossary qm_bench_memory qm_bench_reading \
    qm_bench_import qm_walk_records quillmere-cli qm_floor_csv qm_floor_copy qm_floor_tree

tmp=$(mktemp -d "${QM_BENCH_TMPDIR:-${TMPDIR:-/tmp}}/quillmere-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export QM_BENCH_TMPDIR=$tmp

status=0
"$build/bench/qm_bench_glossary" --benchmark_color=false "$@" | tee "$tmp/timings.txt" || status=$?

# Peak memory, one process per measurement (ru_maxrss only grows), and the
# load of a saved file and of the same terms in random order as whole
# processes (start, load, free and exit), the median of three each.
: >"$tmp/memory.txt"
now() { date +%s.%N; }
median3() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
for terms in 100000 1000000; do
    file="$tmp/memory-$terms.qmd"
    random="$tmp/random-$terms.qmd"
    "$build/bench/qm_bench_memory" build "$terms" "$file" | tee -a "$tmp/memory.txt" || status=$?
    "$build/bench/qm_bench_memory" random "$terms" "$random" || status=$?
    saved=() shuffled=()
    for round in 1 2 3; do
        for f in "$file" "$random"; do
            start=$(now)
            out=$("$build/bench/qm_bench_memory" load "$f") || status=$?
            seconds=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
            [[ $round == 1 ]] && echo "$out" | tee -a "$tmp/memory.txt"
            if [[ $f == "$file" ]]; then saved+=("$seconds"); else shuffled+=("$seconds"); fi
        done
    done
    saved=$(median3 "${saved[@]}")
    shuffled=$(median3 "${shuffled[@]}")
    ratio=$(awk -v a="$shuffled" -v b="$saved" 'BEGIN { printf "%.2f", a / b }')
    verdict=met
    if [[ $terms == 1000000 ]] && awk -v r="$ratio" 'BEGIN { exit !(r > 1.5) }'; then
        verdict=MISSED
        status=3
    fi
    printf 'whole-process load %s terms (median of 3): saved order %.2f s, random order %.2f s, ratio %s (target <= 1.5 at 1,000,000): %s\n' \
        "$terms" "$saved" "$shuffled" "$ratio" "$verdict" | tee -a "$tmp/memory.txt"
    rm -f "$random"
done

# quillmere-cli's commands as whole processes against the floor of a load.
bench/whole_process.sh "$build" "$tmp/memory-100000.qmd" "$tmp/memory-1000000.qmd" |
    tee "$tmp/process.txt" || status=3
rm -f "$tmp/memory-100000.qmd" "$tmp/memory-1000000.qmd"

# Reading suggestions for the 1,000,000 names (MeCab; skipped without its dictionary).
"$build/bench/qm_bench_reading" 1000000 | tee "$tmp/reading.txt" || status=$?

# Reading what is not a glossary: a settings file of 100 MB of blank lines, and
# CSVs of 1,000,000 tiny rows; then CSV import against load.
for step in "ini 100000000 $tmp/blank.ini" "csv 1000000 terms $tmp/tiny.csv" \
    "csv 1000000 refused $tmp/tiny.csv"; do
    # shellcheck disable=SC2086 # the words of $step are the arguments
    "$build/bench/qm_bench_memory" $step | grep '^memory' | tee -a "$tmp/memory.txt" || status=$?
done
rm -f "$tmp/blank.ini" "$tmp/tiny.csv"
"$build/bench/qm_bench_import" | tee "$tmp/import.txt" || status=$?

# The file commands as whole processes beside their floors (bench/floor_*.c).
bench/cli_floors.sh "$build" | tee "$tmp/floors.txt" || status=$?

echo
echo "==== Summary ($(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)) ===="
sed -n '/^Summary/,$p' "$tmp/timings.txt"
cat "$tmp/memory.txt"
cat "$tmp/process.txt"
grep -E '^(target|single|first)' "$tmp/reading.txt" || true
sed -n '/^Summary/,$p' "$tmp/import.txt" | tail -n +2
cat "$tmp/floors.txt"
exit "$status"
