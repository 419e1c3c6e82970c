#!/usr/bin/env bash
# Runs every libFuzzer target built in BUILD_DIR for SECONDS each (all at once),
# starting from a temporary copy of its seed corpus fuzz/corpus/<name>/, so the
# repository is not changed. Fails when any fuzzer finds a crash, a leak, a
# timeout or an allocation too large; the inputs that fail are kept under
# BUILD_DIR/fuzz-artifacts/<name>/. Prints one line per fuzzer.
# Usage: scripts/run-fuzzers.sh BUILD_DIR [SECONDS]     (SECONDS defaults to 30)
#
# Every fuzzer runs with -rss_limit_mb=2048 and -malloc_limit_mb=16: its inputs
# are a few KiB, so a single allocation of more than 16 MiB can only come from
# trusting a length or count read from the input. A file fuzz/<name>.options
# may add or override flags, one per line (# starts a comment).
#
# The mutations start from FUZZ_SEED (1 unless set), so that a run repeats the
# one before it on the same build and the test command cannot fail by chance;
# FUZZ_SEED=0 lets libFuzzer pick a new seed each run, for a search for new
# faults.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: $0 BUILD_DIR [SECONDS]" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd)
seconds=${2:-30}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "SECONDS must be a whole number: $seconds" >&2; exit 2; }
repo=$(cd "$(dirname "$0")/.." && pwd)
seed=${FUZZ_SEED:-1}
[[ $seed =~ ^[0-9]+$ ]] || { echo "FUZZ_SEED must be a whole number: $seed" >&2; exit 2; }

fuzzers=()
for f in "$build_dir"/fuzz/*_fuzzer; do
    [[ -f $f && -x $f ]] && fuzzers+=("$f")
done
if ((${#fuzzers[@]} == 0)); then
    echo "No fuzzers in $build_dir/fuzz; build them first: cmake --preset fuzz && cmake --build --preset fuzz" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

count_files() { find "$1" -maxdepth 1 -type f | wc -l; }

pids=()
for bin in "${fuzzers[@]}"; do
    name=$(basename "$bin")
    corpus="$work/$name/corpus"
    mkdir -p "$corpus" "$work/$name/artifacts"
    seeds="$repo/fuzz/corpus/$name"
    if [[ -d $seeds ]]; then
        cp -R "$seeds/." "$corpus/"
    else
        echo "$name: no seed corpus at fuzz/corpus/$name, starting empty" >&2
    fi
    count_files "$corpus" >"$work/$name/seeds"
    flags=(-seed="$seed" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=16 -timeout=10
        -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/")
    if [[ -f $repo/fuzz/$name.options ]]; then
        while read -r line; do
            line=${line%%#*}
            line=${line//[[:space:]]/}
            [[ -n $line ]] && flags+=("$line")
        done <"$repo/fuzz/$name.options"
    fi
    (cd "$work/$name" && exec "$bin" "${flags[@]}" "$corpus" >"$work/$name/log" 2>&1) &
    pids+=($!)
done

failed=0
for i in "${!fuzzers[@]}"; do
    name=$(basename "${fuzzers[$i]}")
    status=0
    wait "${pids[$i]}" || status=$?
    log="$work/$name/log"
    final_stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
    runs=$(final_stat number_of_executed_units)
    speed=$(final_stat average_exec_per_sec)
    rss=$(final_stat peak_rss_mb)
    cov=$({ grep -o 'cov: [0-9]*' "$log" || true; } | tail -n 1 | cut -d' ' -f2)
    artifacts=$(count_files "$work/$name/artifacts")
    if [[ $status -ne 0 || $artifacts -ne 0 ]]; then
        failed=1
        keep="$build_dir/fuzz-artifacts/$name"
        mkdir -p "$keep"
        cp -R "$work/$name/artifacts/." "$keep/" 2>/dev/null || true
        cp "$log" "$keep/log.txt"
        echo "$name: FAILED (exit $status) after ${runs:-?} runs; inputs and log in $keep"
        { grep -E 'ERROR|SUMMARY|_fuzzer: |runtime error|out-of-memory|malloc\(' "$log" || true; } |
            head -n 8 | sed 's/^/    /'
    else
        echo "$name: ok, ${runs:-0} runs in ${seconds} s (${speed:-0}/s), coverage ${cov:-?}," \
            "corpus $(cat "$work/$name/seeds") -> $(count_files "$work/$name/corpus") inputs, peak RSS ${rss:-?} MB"
    fi
done
exit "$failed"
