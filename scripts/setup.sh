#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing. Idempotent: does nothing
# when everything is there. Uses apt-get as root, or through sudo when that works without a password;
# otherwise prints the exact command to run and stops.
set -euo pipefail
# `setup.sh web` also installs the browser build's packages (the lines marked "web:").
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mapfile -t wanted < <(grep -v '^\s*#' "$here/packages.txt" | grep -v '^\s*$' | grep -v '^web:')
if [[ "${1:-}" == "web" ]]; then
    mapfile -t -O "${#wanted[@]}" wanted < <(grep '^web:' "$here/packages.txt" | sed 's/^web:\s*//')
fi

missing=()
for pkg in "${wanted[@]}"; do
    # Node and npm count as there when the commands are (a machine may have its own Node.js).
    if [[ "$pkg" == nodejs || "$pkg" == npm ]] && command -v "${pkg/nodejs/node}" >/dev/null 2>&1; then continue; fi
    status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    apt_get=(apt-get)
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    apt_get=(sudo apt-get)
else
    echo "setup: these packages are missing and I cannot install them without root:" >&2
    echo "    sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    echo "setup: run that line, then run this command again." >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
