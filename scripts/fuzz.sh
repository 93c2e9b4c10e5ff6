#!/usr/bin/env bash
# Builds and runs the fuzz targets (fuzz/, docs/fuzzing.md) with clang, libFuzzer, ASan and UBSan.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   run each target (default: all) for SECONDS (default 60)
#   scripts/fuzz.sh --smoke                 run each target over its corpus plus a fixed number of new
#                                           inputs (what scripts/test.sh does; seconds in total)
#   scripts/fuzz.sh --list                  the targets
#
# New inputs a long run finds go to build/fuzz/corpus/<target>/ (copy the interesting ones to
# fuzz/corpus/<target>/); a crash is written to build/fuzz/crashes/ and ends the run with status 1.
# Without clang++ it says so and exits 0 with --smoke (the game itself builds with g++), 1 otherwise.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="${POCKETRACE_JOBS:-$(nproc)}"
smokeRuns=2000

mode=run
seconds=60
targets=()
case "${1:-}" in
    --smoke) mode=smoke; shift ;;
    --list) mode=list; shift ;;
    ''|*[!0-9]*) ;;
    *) seconds="$1"; shift ;;
esac
targets=("$@")

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ is not installed (scripts/setup.sh installs it); no fuzz targets built" >&2
    [[ $mode == smoke ]] && exit 0 || exit 1
fi

build=build/fuzz
if [[ ! -f $build/build.ninja ]]; then
    cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build "$build" -j "$jobs"

mapfile -t lines < "$build/fuzz_targets.txt"
if [[ $mode == list ]]; then
    for line in "${lines[@]}"; do echo "${line%% *}"; done
    exit 0
fi

mkdir -p "$build/crashes"
status=0
for line in "${lines[@]}"; do
    read -r name seeds <<<"$line"
    if [[ ${#targets[@]} -gt 0 && ! " ${targets[*]} " == *" $name "* ]]; then continue; fi
    # The first folder takes what the run finds; the seed folders in the repository are only read.
    work="$build/corpus/$name"
    rm -rf "$work.smoke"
    if [[ $mode == smoke ]]; then
        work="$work.smoke"
        limit=(-runs="$smokeRuns" -seed=1)
    else
        limit=(-max_total_time="$seconds")
    fi
    mkdir -p "$work"
    echo "fuzz: $name (${limit[*]})"
    # shellcheck disable=SC2086
    if ! "$build/fuzz_$name" "${limit[@]}" -rss_limit_mb=2048 -timeout=10 -max_len=65536 \
        -artifact_prefix="$build/crashes/$name-" -print_final_stats=0 "$work" $seeds \
        > "$build/$name.log" 2>&1; then
        echo "fuzz: $name FAILED; see $build/$name.log and $build/crashes/" >&2
        tail -n 30 "$build/$name.log" >&2
        status=1
    fi
    [[ $mode == smoke ]] && rm -rf "$work"
done
exit $status
