#!/usr/bin/env bash
# The window's start to first paint (bench/first_paint.cpp) with FILE,
# beside a bare Qt window's, offscreen unless QT_QPA_PLATFORM says
# otherwise: the two in turn, ROUNDS times, so that a busy machine slows
# them alike; medians of the rounds. Target: FILE of 1,000,000 terms <= 0.35 s.
# Usage: bench/first_paint.sh BUILD_DIR FILE [ROUNDS]
set -uo pipefail

build=$1 file=$2 rounds=${3:-7}
probe=$build/bench/qm_first_paint
[[ -x $probe ]] || { echo "$probe is not built" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# A private home with a settings file, so that no first-start greeting
# waits for an answer before the window is painted.
mkdir -p "$out/home/config/quillmere" && : >"$out/home/config/quillmere/quillmere.ini"
export HOME=$out/home XDG_CONFIG_HOME=$out/home/config XDG_DATA_HOME=$out/home/data
export XDG_RUNTIME_DIR=$out/home/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

run_once() { # ARGUMENT: prints seconds
    local start end
    start=$(date +%s.%N)
    timeout 60 "$probe" "$1" >/dev/null 2>&1 || { echo "qm_first_paint $1 failed" >&2; exit 1; }
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
run_once --minimal >/dev/null
run_once "$file" >/dev/null # warm the cache
for ((round = 0; round < rounds; ++round)); do
    run_once --minimal >>"$out/minimal"
    run_once "$file" >>"$out/file"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'bare Qt window: %s s (%s)\n' "$(median <"$out/minimal")" "$(sort -g "$out/minimal" | tr '\n' ' ')"
printf 'quillmere %s: %s s (%s)\n' "$(basename "$file")" "$(median <"$out/file")" "$(sort -g "$out/file" | tr '\n' ' ')"
