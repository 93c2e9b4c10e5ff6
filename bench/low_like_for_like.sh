#!/usr/bin/env bash
# Low like for like: the main thread's CPU per frame at the Low quality level, today's game against the
# game as it was before the renderer's look work (sky dome, shadow map, surfaces, post), both measured by
# the same program (bench/bench_low_frame.cpp, built into each), in runs that take turns, on every track
# with one and two players. Prints each figure, the ratio of the tracks' means and the goal (<= 1.2).
#
# usage: bench/low_like_for_like.sh [RUNS] [FRAMES]      (defaults 3 and 240)
#   POCKETRACE_PRELOOK   the older commit (default: the one before the look work landed, 144344d)
#   POCKETRACE_JOBS      build jobs (default: the number of cores)
#   POCKETRACE_BENCH_CPUS  a taskset CPU list to pin both games to (default: not pinned)
# The older game's source and build live in build/prelook/ (made once, kept for the next run).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
base="${POCKETRACE_PRELOOK:-144344d}"
runs="${1:-3}"
frames="${2:-240}"
jobs="${POCKETRACE_JOBS:-$(nproc)}"
goal=1.2
old="$root/build/prelook"

echo "building today's probe (build/release)"
[[ -f build/release/build.ninja ]] || cmake --preset release >/dev/null
cmake --build --preset release --target bench_low_frame -j "$jobs" >/dev/null
new_bin="$root/build/release/bench/bench_low_frame"

commit="$(git rev-parse --verify "$base^{commit}")"
if [[ "$(cat "$old/commit" 2>/dev/null)" != "$commit" ]]; then
    echo "unpacking $commit into build/prelook/src"
    rm -rf "$old"
    mkdir -p "$old/src"
    git archive "$commit" | tar -x -C "$old/src"
    echo "$commit" >"$old/commit"
fi
# The same probe, built into the older game.
cp bench/bench_low_frame.cpp "$old/src/bench/bench_low_frame.cpp"
if ! grep -q bench_low_frame "$old/src/bench/CMakeLists.txt"; then
    echo 'pocketrace_bench(bench_low_frame SOURCES bench_low_frame.cpp LIBS pr_app pr_virtual_display)' \
        >>"$old/src/bench/CMakeLists.txt"
fi
echo "building the older game's probe (build/prelook/build; the first time builds most of that game)"
[[ -f "$old/build/build.ninja" ]] ||
    cmake -S "$old/src" -B "$old/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOCKETRACE_SANITIZE=OFF >/dev/null
cmake --build "$old/build" --target bench_low_frame -j "$jobs" >/dev/null
old_bin="$old/build/bench/bench_low_frame"

pin=()
[[ -n "${POCKETRACE_BENCH_CPUS:-}" ]] && pin=(taskset -c "$POCKETRACE_BENCH_CPUS")
# One figure: the probe's CPU milliseconds per frame.
measure() {
    "${pin[@]}" "$1" "$2" "$3" "$frames" | awk '/^low-frame-cpu-ms/ {print $2}'
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

calc() { awk "BEGIN {print $1}"; }
tracks=$(sed -n 's/^ *"sceneName": *"\([^"]*\)".*/\1/p' data/tracks/*.json)
echo
echo "Low, 1280x720, $frames frames after the countdown, median of $runs runs each (turns alternate); load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-16s %-2s | %12s %12s | %s\n' track P "before ms" "today ms" ratio
status=0
for players in 1 2; do
    sum_old=0 sum_new=0 n=0
    for track in $tracks; do
        a=() b=()
        for ((r = 0; r < runs; r++)); do
            if ((r % 2 == 0)); then
                a+=("$(measure "$old_bin" "$track" "$players")")
                b+=("$(measure "$new_bin" "$track" "$players")")
            else
                b+=("$(measure "$new_bin" "$track" "$players")")
                a+=("$(measure "$old_bin" "$track" "$players")")
            fi
        done
        ma=$(median "${a[@]}") mb=$(median "${b[@]}")
        if [[ -z "$ma" || -z "$mb" ]]; then
            printf '%-16s %-2s | could not run\n' "$track" "$players"
            status=1
            continue
        fi
        printf '%-16s %-2s | %12.2f %12.2f | %.2f\n' "$track" "$players" "$ma" "$mb" "$(calc "$mb / $ma")"
        sum_old=$(calc "$sum_old + $ma") sum_new=$(calc "$sum_new + $mb") n=$((n + 1))
    done
    ((n > 0)) || continue
    ratio=$(calc "$sum_new / $sum_old")
    verdict=$(calc "($ratio <= $goal) ? 1 : 0")
    printf 'Low, %d player(s): before %.2f ms, today %.2f ms a frame (mean of the tracks), ratio %.2f, goal <= %.1f: %s\n' \
        "$players" "$(calc "$sum_old / $n")" "$(calc "$sum_new / $n")" "$ratio" "$goal" \
        "$([[ $verdict == 1 ]] && echo ok || echo MISS)"
    [[ $verdict == 1 ]] || status=1
done
exit $status
