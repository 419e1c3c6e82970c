#!/usr/bin/env bash
# The command line's file commands as whole processes beside their floors
# (bench/floor_*.c: plain C programs writing the same bytes on one thread),
# on generated glossaries of 100,000 and 1,000,000 terms: medians of ROUNDS
# runs (default 5), command and floor taking turns, with each one's peak RSS.
# Usage: bench/cli_floors.sh BUILD_DIR [ROUNDS]   (run by bench/run.sh)
# Exits 3 when a target is missed at 1,000,000 terms: export ≤ 1 × its floor,
# set ≤ 1.5 × a copy with fsync, info ≤ 20 ms, publish ≤ 3 × (frames) and
# ≤ 2 × (html5) writing the same files with fsync, 1,000,000 / 100,000 ≤ 10.
set -euo pipefail
build=$1
rounds=${2:-5}
cli=$build/cli/quillmere-cli
[[ -x /usr/bin/time ]] || { echo "GNU time is missing: apt-get install time" >&2; exit 1; }
tmp=$(mktemp -d "${QM_BENCH_TMPDIR:-${TMPDIR:-/tmp}}/quillmere-floors.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export SOURCE_DATE_EPOCH=0

# run NAME COMMAND...: one timed process; appends "seconds kib" to $tmp/NAME.
run() {
    local name=$1 start end
    shift
    start=$(date +%s.%N)
    /usr/bin/time -f %M -o "$tmp/rss" "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }') $(cat "$tmp/rss")" >>"$tmp/$name"
}
median() { sort -g "$tmp/$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'; }

status=0
declare -A at
for terms in 100000 1000000; do
    file=$tmp/g$terms.qmd
    "$build/bench/qm_bench_memory" build "$terms" "$file" >/dev/null
    rm -f "$tmp"/*.t
    for ((r = 0; r < rounds; ++r)); do
        for enc in utf-8 cp932; do
            run "export-$enc.t" "$cli" export "$file" "$tmp/out.csv" --encoding "$enc"
            run "floor-csv-$enc.t" "$build/bench/qm_floor_csv" "$file" "$tmp/floor.csv" "$enc"
            cmp -s "$tmp/out.csv" "$tmp/floor.csv" || { echo "export $enc: not the floor's bytes" >&2; status=1; }
        done
        rm -f "$tmp/out.csv" "$tmp/floor.csv"
        run info.t "$cli" info "$file"
        cp "$file" "$tmp/set.qmd"
        run set.t "$cli" set "$tmp/set.qmd" --title "round $r"
        run floor-copy.t "$build/bench/qm_floor_copy" "$file" "$tmp/copy.qmd"
        rm -f "$tmp/set.qmd" "$tmp/copy.qmd"
        for format in frames html5; do
            rm -rf "$tmp/site" "$tmp/floor-site"
            mkdir "$tmp/site" "$tmp/floor-site"
            run "publish-$format.t" "$cli" publish "$file" --format "$format" --to "$tmp/site/index.html"
            run "floor-$format.t" "$build/bench/qm_floor_tree" "$tmp/site" "$tmp/floor-site"
        done
        rm -rf "$tmp/site" "$tmp/floor-site"
    done
    for t in export-utf-8 export-cp932 info set publish-frames publish-html5; do
        at[$t,$terms]=$(median "$t.t" 1)
    done
    row() { # name, command, floor, target
        local s f ratio verdict=""
        s=$(median "$2.t" 1) f=$(median "$3.t" 1)
        ratio=$(awk -v a="$s" -v b="$f" 'BEGIN { printf "%.2f", a / b }')
        if [[ $terms == 1000000 ]]; then
            verdict=met
            awk -v r="$ratio" -v t="$4" 'BEGIN { exit !(r > t) }' && { verdict=MISSED; status=3; }
        fi
        printf '%-22s %9s terms: %7.3f s, %5d MiB | floor %7.3f s, %5d MiB | ratio %s (target <= %s) %s\n' \
            "$1" "$terms" "$s" "$(($(median "$2.t" 2) / 1024))" "$f" "$(($(median "$3.t" 2) / 1024))" \
            "$ratio" "$4" "$verdict"
    }
    row "export utf-8" export-utf-8 floor-csv-utf-8 1.0
    row "export cp932" export-cp932 floor-csv-cp932 1.0
    row "set --title" set floor-copy 1.5
    row "publish frames" publish-frames floor-frames 3
    row "publish html5" publish-html5 floor-html5 2
    info=$(median info.t 1)
    printf '%-22s %9s terms: %7.1f ms, %5d MiB\n' info "$terms" \
        "$(awk -v s="$info" 'BEGIN { print s * 1000 }')" "$(($(median info.t 2) / 1024))"
    if [[ $terms == 1000000 ]] && awk -v s="$info" 'BEGIN { exit !(s > 0.020) }'; then
        echo "info at 1,000,000 terms: MISSED (target <= 20 ms)"
        status=3
    fi
    rm -f "$file"
done
for t in export-utf-8 export-cp932 info set publish-frames publish-html5; do
    growth=$(awk -v a="${at[$t,1000000]}" -v b="${at[$t,100000]}" 'BEGIN { printf "%.1f", a / b }')
    verdict=met
    awk -v g="$growth" 'BEGIN { exit !(g > 10) }' && { verdict=MISSED; status=3; }
    printf 'growth %-16s 1,000,000 / 100,000 = %s (target <= 10) %s\n' "$t" "$growth" "$verdict"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"
