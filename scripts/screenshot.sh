#!/usr/bin/env bash
# Takes a screenshot of the built program on a glossary, under a virtual X
# display. Builds nothing: build the program and quillmere_screengrab first.
# Usage: scripts/screenshot.sh [BUILD_DIR] [GLOSSARY.qmd] [OUT.png [X Y W H [ZOOM]]]
#   BUILD_DIR defaults to build/dev, GLOSSARY to BUILD_DIR/data/sample.qmd
#   (none when that is missing), OUT to BUILD_DIR/screenshot.png; a region and
#   a zoom factor give a magnified part of the screen instead of all of it.
#        scripts/screenshot.sh --all OUTDIR [BUILD_DIR] [GLOSSARY.qmd]
#   shoots every window and dialog (the greeting, the main window, with the
#   focus on the index buttons too, and its menus,
#   both pages of the options and the properties, the term editor adding and
#   editing, the related-terms chooser, the About box, the search window with
#   answers, the link report window, the CSV import and its refused rows,
#   the CSV export) into OUTDIR, each as NAME.png and NAME.txt (its widgets, names,
#   geometry and Tab order).
#   QT_SCALE_FACTOR=1.5 (or 2) shoots them on a scaled screen, SHOT_PALETTE=dark
#   in a dark theme's colours (Adwaita dark).
#        scripts/screenshot.sh --compare BEFORE_DIR AFTER_DIR [BUILD_DIR]
#   compares two such sets pixel by pixel; fails when any shot differs.
# Needs xvfb-run (Debian xvfb, xauth).
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} == --compare ]]; then
    [[ $# -ge 3 ]] || { echo "usage: $0 --compare BEFORE_DIR AFTER_DIR [BUILD_DIR]" >&2; exit 2; }
    QT_QPA_PLATFORM=offscreen exec "${4:-build/dev}/tests/ui/quillmere_shots" --compare "$2" "$3"
fi
all=
if [[ ${1:-} == --all ]]; then
    [[ $# -ge 2 ]] || { echo "usage: $0 --all OUTDIR [BUILD_DIR] [GLOSSARY.qmd]" >&2; exit 2; }
    all=$(realpath -m "$2")
    shift 2
fi

build=${1:-build/dev}
glossary=${2:-}
if [[ -z $glossary && -f $build/data/sample.qmd ]]; then
    glossary=$build/data/sample.qmd
fi
out=${3:-$build/screenshot.png}
region=("${@:4}")

for program in "$build/quillmere" "$build/tests/ui/quillmere_screengrab" \
    ${all:+"$build/tests/ui/quillmere_shots"}; do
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

if [[ -n $all ]]; then
    rm -f "$home/config/quillmere/quillmere.ini" # so that the greeting is shown too
    xvfb-run -a -s "-screen 0 800x600x24" \
        "$build/tests/ui/quillmere_shots" "$all" ${glossary:+"$glossary"}
    exit
fi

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
