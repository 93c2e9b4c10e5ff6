#!/usr/bin/env bash
# The browser build: scripts/web.sh builds the game for browsers into build/web/ (index.html,
# pocketrace.js, pocketrace.wasm, pocketrace.data); scripts/web.sh serve [PORT] builds it when needed
# and serves build/web on 127.0.0.1 (default port 8080). Installs what is missing first (the web
# packages of scripts/packages.txt), then builds SDL2, Bullet and SQLite from Debian's source packages
# once (scripts/web-deps.sh, cached in build/web-deps). Nothing is downloaded at build time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${POCKETRACE_JOBS:-$(nproc)}"

"$root/scripts/setup.sh" web

# Debian's emscripten runs its optimiser on node, with Debian's node modules.
[[ -n "${NODE_PATH:-}" ]] || export NODE_PATH=/usr/share/nodejs
export EM_CACHE="$root/build/web-deps/em-cache"
export EM_FROZEN_CACHE=1
unset EMCC_LOCAL_PORTS

build() {
    local prefix
    prefix="$(POCKETRACE_JOBS="$jobs" "$root/scripts/web-deps.sh")"
    # Header-only libraries, copied so that no host include folder reaches an emscripten compile.
    local inc="$prefix/include"
    [[ -d "$inc/glm" ]] || cp -r /usr/include/glm "$inc/"
    [[ -d "$inc/nlohmann" ]] || cp -r /usr/include/nlohmann "$inc/"
    [[ -d "$inc/stb" ]] || { mkdir -p "$inc/stb" && cp /usr/include/stb/*.h "$inc/stb/"; }
    if [[ ! -f build/web-cmake/build.ninja ]]; then
        emcmake cmake -S . -B build/web-cmake -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DPOCKETRACE_WEB_DEPS="$prefix" -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null
    fi
    cmake --build build/web-cmake -j "$jobs" --target pocketrace
    mkdir -p build/web
    cp build/web-cmake/src/app/pocketrace.js build/web-cmake/src/app/pocketrace.wasm \
        build/web-cmake/src/app/pocketrace.data build/web/
    cp web/index.html build/web/index.html
    echo "web: built build/web ($(du -ch build/web/pocketrace.* | tail -1 | cut -f1) to download)"
}

case "${1:-build}" in
    build) build ;;
    serve)
        port="${2:-8080}"
        [[ -f build/web/index.html && -f build/web/pocketrace.wasm ]] || build
        echo "web: serving build/web on http://127.0.0.1:$port/"
        exec node "$root/web/serve.js" "$root/build/web" "$port"
        ;;
    *)
        echo "usage: scripts/web.sh [build] | scripts/web.sh serve [PORT]" >&2
        exit 2
        ;;
esac
