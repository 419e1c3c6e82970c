#!/usr/bin/env bash
# quillmere-cli's commands as whole processes against the floor of a load
# (qm_walk_records: read the file, walk its records), on glossaries of
# 100,000 and 1,000,000 terms: the commands run in turn, ROUNDS times over,
# so that a busy machine slows them alike; medians of the rounds, and peak
# RSS (GNU time, when installed) against the file.
# Usage: bench/whole_process.sh BUILD_DIR FILE_100K FILE_1M [ROUNDS]
# (QM_CLI=PATH times another build of quillmere-cli against the same floor)
# Targets at 1,000,000: check / walk <= 1.8, check's peak RSS <= 2.2 x file,
# find / check <= 1.15, lint / check <= 1.8, 1,000,000 / 100,000 <= 10 for each.
# Exits 3 when one is missed.
set -uo pipefail

build=$1 small=$2 large=$3 rounds=${4:-5}
cli=${QM_CLI:-$build/cli/quillmere-cli}
walk=$build/bench/qm_walk_records
for program in "$cli" "$walk"; do
    [[ -x $program ]] || { echo "$program is not built" >&2; exit 1; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

names=(walk check find lint)
command_of() { # NAME FILE: sets cmd
    case $1 in
    walk) cmd=("$walk" "$2") ;;
    check) cmd=("$cli" check "$2") ;;
    find) cmd=("$cli" find "$2" アク) ;;
    lint) cmd=("$cli" lint "$2") ;;
    esac
}

gnutime=
[[ -x /usr/bin/time ]] && /usr/bin/time -f %M true 2>/dev/null && gnutime=/usr/bin/time

# One run: prints "seconds peak_kb".
run_once() {
    local start end rss=0 cmd=()
    command_of "$1" "$2"
    start=$(date +%s.%N)
    if [[ -n $gnutime ]]; then
        rss=$($gnutime -f %M -o /dev/stderr "${cmd[@]}" 2>&1 >/dev/null | tail -1)
    else
        "${cmd[@]}" >/dev/null 2>&1
    fi
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" -v r="$rss" 'BEGIN { printf "%.4f %s\n", b - a, r }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in small large; do
    file=${!size}
    for name in "${names[@]}"; do run_once "$name" "$file" >/dev/null; done # warm the cache
    for ((round = 0; round < rounds; ++round)); do
        for name in "${names[@]}"; do
            run_once "$name" "$file" >>"$out/$size-$name"
        done
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

status=0
declare -A t
for size in small large; do
    for name in "${names[@]}"; do
        t[$size-$name]=$(cut -d' ' -f1 "$out/$size-$name" | median)
    done
done
bytes=$(stat -c %s "$large")
check_rss=$(cut -d' ' -f2 "$out/large-check" | sort -g | tail -1)
verdict() { # VALUE LIMIT
    if awk -v v="$1" -v l="$2" 'BEGIN { exit !(v <= l) }'; then echo met; else
        echo MISSED
        status=3
    fi
}
printf '%-6s %10s %10s %7s\n' command 100000 1000000 ratio
for name in "${names[@]}"; do
    growth=$(awk -v a="${t[small-$name]}" -v b="${t[large-$name]}" 'BEGIN { printf "%.2f", b / a }')
    v=$(verdict "$growth" 10)
    [[ $v == MISSED ]] && status=3
    printf '%-6s %9.3fs %9.3fs %7s  (<= 10: %s)\n' "$name" "${t[small-$name]}" \
        "${t[large-$name]}" "$growth" "$v"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
r=$(ratio "${t[large-check]}" "${t[large-walk]}")
v=$(verdict "$r" 1.8)
[[ $v == MISSED ]] && status=3
echo "check / walk at 1,000,000: $r (<= 1.8: $v)"
r=$(ratio "${t[large-find]}" "${t[large-check]}")
v=$(verdict "$r" 1.15)
[[ $v == MISSED ]] && status=3
echo "find / check at 1,000,000: $r (<= 1.15: $v)"
r=$(ratio "${t[large-lint]}" "${t[large-check]}")
v=$(verdict "$r" 1.8)
[[ $v == MISSED ]] && status=3
echo "lint / check at 1,000,000: $r (<= 1.8: $v)"
if [[ -n $gnutime ]]; then
    r=$(awk -v k="$check_rss" -v b="$bytes" 'BEGIN { printf "%.2f", k * 1024 / b }')
    v=$(verdict "$r" 2.2)
    [[ $v == MISSED ]] && status=3
    echo "check peak RSS at 1,000,000: $((check_rss / 1024)) MiB = $r x file (<= 2.2: $v)"
else
    echo "check peak RSS: not measured (GNU time, Debian package time, is not installed)"
fi
exit $status
