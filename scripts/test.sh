#!/usr/bin/env bash
# Builds everything and runs every test: the formatting and clang-tidy checks,
# unit and GUI tests, the browser test of the published site, everything built
# with clang too, the unit and GUI tests again under the address and
# undefined-behaviour sanitizers, the core's tests under the thread sanitizer,
# and a short run of each fuzzer.
# Usage: scripts/test.sh        (FUZZ_SECONDS=30 by default)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

jobs=$(nproc)

scripts/format.sh --check

if [[ -f tests/e2e/package-lock.json ]]; then
    (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error)
fi

cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

# The whole tree with clang as well (warnings are errors), then clang-tidy over it.
scripts/tidy.sh

# The unit and GUI tests once more under AddressSanitizer and UBSan (not the
# tests of what an install or package puts in place).
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs" -E '^(e2e|install)' -LE install

# The core's threaded paths (loading, saving, relating, publishing) under ThreadSanitizer.
cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
scripts/run-fuzzers.sh build/fuzz "${FUZZ_SECONDS:-30}"

echo "All tests passed."
