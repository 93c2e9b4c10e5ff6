#!/usr/bin/env bash
# The browser build's figures beside their goals (bench/web/figures.js): download size, page load
# against a minimal SDL2 + WebGL 2 page, the headless race's speed and the CPU time of a frame against
# the native build. Builds what it needs (build/web, the release game, the minimal page); the native
# window runs on a private Xvfb display unless $DISPLAY names one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${POCKETRACE_JOBS:-$(nproc)}"

scripts/web.sh build
POCKETRACE_JOBS="$jobs" scripts/build.sh release >/dev/null
[[ -d build/web-test/node_modules/puppeteer-core ]] || {
    mkdir -p build/web-test && cp tests/web/package.json tests/web/package-lock.json build/web-test/
    (cd build/web-test && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
}

# The yardstick page, with the same emscripten, SDL2 and optimisation as the game.
[[ -n "${NODE_PATH:-}" ]] || export NODE_PATH=/usr/share/nodejs
export EM_CACHE="$root/build/web-deps/em-cache" EM_FROZEN_CACHE=1
prefix="$root/build/web-deps/prefix"
mkdir -p build/web-bench
if [[ ! -f build/web-bench/minimal.js || bench/web/minimal.cpp -nt build/web-bench/minimal.js ]]; then
    em++ -O3 -std=c++20 -I"$prefix/include/SDL2" bench/web/minimal.cpp "$prefix/lib/libSDL2.a" \
        -s MIN_WEBGL_VERSION=2 -s MAX_WEBGL_VERSION=2 -o build/web-bench/minimal.js
fi
cp bench/web/minimal.html build/web-bench/

xvfb_pid=""
cleanup() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
    exec 3> build/web-bench/display
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [[ -s build/web-bench/display ]] && break; sleep 0.1; done
    export DISPLAY=":$(cat build/web-bench/display)"
fi
export NODE_PATH="$root/build/web-test/node_modules"
node bench/web/figures.js build/web build/web-bench build/release/src/app/pocketrace "$DISPLAY"
