#!/usr/bin/env bash
# Publishes the fixture sites into a temporary folder and checks them in headless
# Chromium. Usage: run.sh MAKE_SITE_PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ ! -d $here/node_modules/playwright-core ]]; then
    echo "tests/e2e: playwright-core is missing; run 'npm ci' in tests/e2e (scripts/test.sh does)" >&2
    exit 1
fi
if ! chromium=$(command -v chromium); then
    echo "tests/e2e: chromium is not installed (apt-get install chromium)" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$1" "$work"
SITE_DIR="$work" CHROMIUM="$chromium" node --test --test-reporter=spec "$here/site.test.mjs" "$here/html5.test.mjs"
