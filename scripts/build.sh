#!/usr/bin/env bash
# Configures (once) and builds one preset: scripts/build.sh release|debug
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
preset="${1:-release}"
jobs="${POCKETRACE_JOBS:-$(nproc)}"
if [[ ! -f "build/$preset/build.ninja" ]]; then
    cmake --preset "$preset" >/dev/null
fi
cmake --build --preset "$preset" -j "$jobs"
