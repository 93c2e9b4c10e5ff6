#!/usr/bin/env bash
# The browser build's tests: builds build/web (scripts/web.sh), installs puppeteer-core from npm into
# build/web-test (once; it downloads no browser) and drives the page in Debian's headless chromium
# (tests/web/browser_test.js). Screenshots go to build/web-test/shots. Optional: the port to serve on
# (default: any free port).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
port="${1:-0}"

scripts/web.sh build
mkdir -p build/web-test
# npm ci only when the lock file changed since the last install.
if ! cmp -s tests/web/package-lock.json build/web-test/package-lock.json || [[ ! -d build/web-test/node_modules/puppeteer-core ]]; then
    cp tests/web/package.json tests/web/package-lock.json build/web-test/
    (cd build/web-test && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
export NODE_PATH="$root/build/web-test/node_modules"
exec node tests/web/browser_test.js build/web "$port" build/web-test/shots
