#!/usr/bin/env bash
# Builds Quillmere and starts it on the bundled sample glossary.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run

cmake --preset release
cmake --build --preset release -j "$(nproc)"

sample=build/release/data/sample.qmd
if [[ -x build/release/quillmere ]]; then
    if [[ -z ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
        echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty)." >&2
        echo "Start it under a virtual display instead:" >&2
        echo "  xvfb-run -a build/release/quillmere $sample" >&2
        exit 1
    fi
    exec build/release/quillmere "$sample"
fi
exec build/release/quillmere-cli check "$sample"
