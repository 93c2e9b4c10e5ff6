#!/usr/bin/env bash
# Builds the browser build's libraries (SDL2, Bullet, SQLite) from Debian's own source packages with
# emscripten, into build/web-deps/ (a second run finds them there and does nothing). Emscripten's port
# downloader is never used: EM_CACHE points under build/ and every port setting stays off.
# Called by scripts/web.sh; prints the prefix that holds include/ and lib/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$root/build/web-deps"
prefix="$deps/prefix"
src="$deps/src"
jobs="${POCKETRACE_JOBS:-$(nproc)}"
# Emscripten's cache: our own folder under build/ that links Debian's prebuilt system libraries and is
# frozen, so emscripten can neither rebuild them nor fetch a port into it.
export EM_CACHE="$root/build/web-deps/em-cache"
export EM_FROZEN_CACHE=1
unset EMCC_LOCAL_PORTS
[[ -n "${NODE_PATH:-}" ]] || export NODE_PATH=/usr/share/nodejs
debian_cache=/usr/share/emscripten/cache
mkdir -p "$prefix" "$src" "$EM_CACHE"
for entry in sysroot sysroot_install.stamp build; do
    [[ -e "$EM_CACHE/$entry" ]] || ln -s "$debian_cache/$entry" "$EM_CACHE/$entry"
done

log() { echo "web-deps: $*" >&2; }

# apt-get source needs a deb-src entry for the archive this machine already installs from.
ensure_deb_src() {
    if apt-get source --print-uris -qq libsdl2 >/dev/null 2>&1; then return; fi
    local list=/etc/apt/sources.list.d/pocketrace-src.sources
    local sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo -n)
    local from
    from="$(grep -h -A3 '^Types: deb$' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -m1 '^URIs:' | awk '{print $2}')"
    [[ -n "$from" ]] || from="$(grep -hm1 '^deb http' /etc/apt/sources.list 2>/dev/null | awk '{print $2}')"
    local suite
    suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    [[ -n "$from" && -n "$suite" ]] || { log "cannot tell which Debian archive this machine uses"; exit 1; }
    log "adding a deb-src entry for $from $suite"
    printf 'Types: deb-src\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$from" "$suite" "$suite" | "${sudo[@]}" tee "$list" >/dev/null
    "${sudo[@]}" apt-get update -qq
}

# Unpacks Debian's source package $1 under src/ (once) and prints its folder.
fetch_source() {
    local pkg="$1" dir
    dir="$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$2*" | head -1)"
    if [[ -z "$dir" ]]; then
        ensure_deb_src
        log "fetching Debian's source of $pkg"
        (cd "$src" && apt-get source -qq "$pkg" >&2)
        dir="$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$2*" | head -1)"
    fi
    echo "$dir"
}

if [[ ! -f "$prefix/lib/libSDL2.a" ]]; then
    dir="$(fetch_source libsdl2 libsdl2-)"
    log "building SDL2 from $dir"
    rm -rf "$deps/build-sdl2"
    emcmake cmake -S "$dir" -B "$deps/build-sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL_TESTS=OFF >&2
    cmake --build "$deps/build-sdl2" -j "$jobs" >&2
    cmake --install "$deps/build-sdl2" >&2
fi

if [[ ! -f "$prefix/lib/libBulletDynamics.a" ]]; then
    dir="$(fetch_source bullet bullet-)"
    log "building Bullet from $dir"
    rm -rf "$deps/build-bullet"
    emcmake cmake -S "$dir" -B "$deps/build-bullet" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
        -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DBUILD_BULLET3=OFF \
        -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF -DUSE_DOUBLE_PRECISION=OFF >&2
    cmake --build "$deps/build-bullet" -j "$jobs" --target LinearMath BulletCollision BulletDynamics >&2
    mkdir -p "$prefix/lib" "$prefix/include/bullet"
    cp "$deps"/build-bullet/src/LinearMath/libLinearMath.a "$deps"/build-bullet/src/BulletCollision/libBulletCollision.a \
        "$deps"/build-bullet/src/BulletDynamics/libBulletDynamics.a "$prefix/lib/"
    (cd "$dir/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
fi

if [[ ! -f "$prefix/lib/libsqlite3.a" ]]; then
    dir="$(fetch_source sqlite3 sqlite3-)"
    log "building SQLite from $dir"
    rm -rf "$deps/build-sqlite"
    mkdir -p "$deps/build-sqlite"
    # The source tree makes its amalgamation (sqlite3.c) with tclsh.
    (cd "$deps/build-sqlite" && "$dir/configure" --disable-tcl --disable-readline --disable-threadsafe >&2 && make -j "$jobs" sqlite3.c sqlite3.h >&2)
    emcc -O2 -c "$deps/build-sqlite/sqlite3.c" -o "$deps/build-sqlite/sqlite3.o" \
        -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 >&2
    mkdir -p "$prefix/lib" "$prefix/include"
    emar rcs "$prefix/lib/libsqlite3.a" "$deps/build-sqlite/sqlite3.o" >&2
    cp "$deps/build-sqlite/sqlite3.h" "$prefix/include/"
fi
echo "$prefix"
