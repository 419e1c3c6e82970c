#!/usr/bin/env bash
# Builds everything and runs every test: unit and GUI tests, the browser test
# of the published site, and a short run of each fuzzer.
# Usage: scripts/test.sh        (FUZZ_SECONDS=30 by default)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

jobs=$(nproc)

if [[ -f tests/e2e/package-lock.json ]]; then
    (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error)
fi

cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
scripts/run-fuzzers.sh build/fuzz "${FUZZ_SECONDS:-30}"

echo "All tests passed."
