#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every C++ source of the
# tree, as the clang build compiles it; fails on any finding.
# Usage: scripts/tidy.sh [BUILD_DIR]   (default build/clang, configured and built
# first, since the forms' generated headers must exist)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/clang}
if [[ $build == build/clang ]]; then
    cmake --preset clang >/dev/null
    cmake --build --preset clang -j "$(nproc)"
fi
sources="$PWD/(model|settings|html|reading|platform|ui|cli|tests|bench|fuzz)/|$PWD/main\.cpp"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "$sources" 2>&1 |
    sed 's/\x1b\[[0-9;]*m//g' >"$out" || status=$?
# run-clang-tidy prints a header line per file and clang's own counts; show the findings.
if grep -qE ': (warning|error):' "$out" || ((status != 0)); then
    grep -vE '^(clang-tidy|[0-9]+ warnings? (and [0-9]+ errors? )?generated|Suppressed|Use -header-filter|Error while processing)' "$out" >&2 || true
    echo "clang-tidy found something to mend (above)." >&2
    exit 1
fi
echo "clang-tidy: nothing found."
