#!/usr/bin/env bash
# Installs what is missing, builds the release game and starts it. Extra arguments go to the game.
# Without a display (and without arguments) it runs one headless race instead and prints its result.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
scripts/build.sh release
game=build/release/src/app/pocketrace
if [[ $# -eq 0 && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "run.sh: no display here; running one headless race instead (scripts/run.sh --help lists the options)"
    exec "$game" --headless --race --track Track_Meadow --laps 1
fi
exec "$game" "$@"
