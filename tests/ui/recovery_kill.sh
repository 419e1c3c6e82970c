#!/usr/bin/env bash
# The recovery journal against real kills: the window (recovery_driver) makes
# scripted changes to a glossary and is killed with SIGKILL at many moments;
# started again, it is offered the work, restores it and saves; the file saved
# must be the glossary as it stood after a step at least as late as the last
# one the killed window reported, byte for byte. Titled and untitled; no
# recovery file may be left afterwards.
# Usage: recovery_kill.sh DRIVER [ROUNDS]
set -u
driver=$1
rounds=${2:-24}
steps=300
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-kill.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
state=${XDG_STATE_HOME:?run through tests/isolated-run.sh}/quillmere
fail() { echo "FAIL: $*"; exit 1; }

"$driver" init "$work/orig.qmd" >/dev/null || fail "init"
for kind in titled untitled; do
    seed=$([[ $kind == titled ]] && echo 7 || echo 11)
    mkdir -p "$work/$kind"
    if [[ $kind == titled ]]; then
        cp "$work/orig.qmd" "$work/scratch.qmd"
        "$driver" expect "$work/scratch.qmd" $seed $steps "$work/$kind" >/dev/null || fail "expect"
    else
        "$driver" expect - $seed $steps "$work/$kind" >/dev/null || fail "expect"
    fi
    for round in $(seq 1 "$rounds"); do
        target="$work/g.qmd"
        cp "$work/orig.qmd" "$target"
        arg=$([[ $kind == titled ]] && echo "$target" || echo -)
        "$driver" run "$arg" $seed $steps >"$work/run.txt" 2>/dev/null &
        pid=$!
        for _ in $(seq 1 500); do
            grep -q ready "$work/run.txt" && break
            sleep 0.01
        done
        # Spread over the whole run, a different moment each round.
        sleep "0.$(printf '%03d' $(( (round * 211 + RANDOM % 40) % 900 + 1 )))"
        kill -KILL $pid
        wait $pid 2>/dev/null
        seen=$(grep -c '^step ' "$work/run.txt")
        out="$work/restored.qmd"
        rm -f "$out"
        "$driver" restore "$arg" "$out" >"$work/restore.txt" 2>&1 || fail "$kind round $round: restore failed: $(cat "$work/restore.txt")"
        [[ $kind == titled ]] && out=$target
        [[ -f $out ]] || fail "$kind round $round: nothing saved"
        match=
        for j in $(seq "$seen" $steps); do
            if cmp -s "$out" "$work/$kind/$j.qmd"; then
                match=$j
                break
            fi
        done
        [[ -n $match ]] || fail "$kind round $round: killed after step $seen, the restored glossary is no state from then on ($(cat "$work/restore.txt"))"
        offered=$(grep -c '確認' "$work/restore.txt")
        echo "$kind round $round: killed after step $seen, restored step $match, offered $offered"
        left=$(ls -A "$state" 2>/dev/null | wc -l)
        if [[ $left -ne 0 ]]; then
            # Only a kill between a save's rename and the journal's removal
            # leaves one, told and kept since its glossary changed under it.
            grep -q '警告' "$work/restore.txt" || fail "$kind round $round: $left recovery files left"
            rm -f "$state"/*
        fi
    done
done
echo "all rounds passed"
