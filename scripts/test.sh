#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build and runs every test, then the fuzz smoke run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
scripts/build.sh debug
jobs="${POCKETRACE_JOBS:-$(nproc)}"
ctest --preset debug -j "$jobs"
# The fuzz targets, each over its corpus and a fixed number of new inputs (docs/fuzzing.md).
scripts/fuzz.sh --smoke
