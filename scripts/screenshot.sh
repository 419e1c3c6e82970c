#!/usr/bin/env bash
# Takes a screenshot of the built program on a glossary, under a virtual X
# display. Builds nothing: build the program and quillmere_screengrab first.
# Usage: scripts/screenshot.sh [BUILD_DIR] [GLOSSARY.qmd] [OUT.png [X Y W H [ZOOM]]]
#   BUILD_DIR defaults to build/dev, GLOSSARY to BUILD_DIR/data/sample.qmd
#   (none when that is missing), OUT to BUILD_DIR/screenshot.png; a region and
#   a zoom factor give a magnified part of the screen instead of all of it.
# Needs xvfb-run (Debian xvfb, xauth).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/dev}
glossary=${2:-}
if [[ -z $glossary && -f $build/data/sample.qmd ]]; then
    glossary=$build/data/sample.qmd
fi
out=${3:-$build/screenshot.png}
region=("${@:4}")

for program in "$build/quillmere" "$build/tests/ui/quillmere_screengrab"; do
    [[ -x $program ]] || { echo "missing $program: build it first" >&2; exit 1; }
done
[[ -z $glossary || -f $glossary ]] || { echo "no such glossary: $glossary" >&2; exit 1; }

# A private home with a settings file, so that no greeting covers the window
# and the window sits at a known place.
home=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-shot.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config/quillmere"
printf '[Action Config]\r\nSaveWinPos=1\r\n[Window Position]\r\nTop=8\r\nLeft=8\r\n' \
    >"$home/config/quillmere/quillmere.ini"

export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
export XDG_RUNTIME_DIR=$home/runtime QT_QPA_PLATFORM=xcb
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

xvfb-run -a -s "-screen 0 560x460x24" bash -c '
    "$1" ${2:+"$2"} &
    pid=$!
    sleep "${SHOT_DELAY:-2}"
    "$3" "$4" "${@:5}"
    status=$?
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit $status
' screenshot "$build/quillmere" "$glossary" "$build/tests/ui/quillmere_screengrab" "$out" ${region[@]+"${region[@]}"}
echo "$out"
