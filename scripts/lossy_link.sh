#!/usr/bin/env bash
# Online races over a slow, lossy link made on this machine, and the figures they give.
#
#   sudo scripts/lossy_link.sh [--delay MS+JITTER] [--loss PERCENT] [--races N] [--laps N] [--partition S]
#        (defaults: 100+20 ms, 2 %, 3 races of 1 lap; build/release first: scripts/build.sh release)
#
# Two network namespaces, one for pocketrace-server and one for the two headless players, each with a
# tap device on its own vde_switch; a wirefilter between the two switches delays every packet by MS
# (± JITTER) and drops PERCENT of them, both ways. Nothing leaves the namespaces: the service binds to
# its namespace's own address and the players send only to it. With --partition S, nftables drops
# every packet between the two for S seconds in the middle of each race.
#
# For each race it prints the result of both players and, from their traces, how far the opponent's
# car as drawn stood from where it really was at that moment; then the goals, each beside its figure,
# ending "ok" or "MISS": every race finished with one winner, the drawn car within a car length
# (0.42 units) at least 90 % of the time, and no race taking more than twice as long as the ring takes
# on a clean link (nothing stalled). Needs root (namespaces), vde2 and iproute2 (nftables for
# partitions); everything it makes is removed when it ends. The namespaces and switches are named with
# $LINK_PREFIX (default "prlink"); with $LINK_TRACES set to a folder, each race's traces and the
# players' output are copied there.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

delay="100+20" loss=2 races=3 laps=1 partition=0
while [[ $# -gt 0 ]]; do
    case "$1" in
        --delay) delay="$2"; shift 2 ;;
        --loss) loss="$2"; shift 2 ;;
        --races) races="$2"; shift 2 ;;
        --laps) laps="$2"; shift 2 ;;
        --partition) partition="$2"; shift 2 ;;
        -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
        *) echo "lossy_link: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done
[[ $(id -u) -eq 0 ]] || { echo "lossy_link: needs root for network namespaces (sudo $0)" >&2; exit 2; }
for tool in vde_switch wirefilter vde_plug2tap ip; do
    command -v "$tool" >/dev/null || { echo "lossy_link: $tool is missing (scripts/packages.txt: vde2, iproute2)" >&2; exit 2; }
done
if [[ "$partition" != 0 ]]; then command -v nft >/dev/null || { echo "lossy_link: nft is missing (nftables)" >&2; exit 2; }; fi
server_bin=build/release/server/pocketrace-server
game_bin=build/release/src/app/pocketrace
[[ -x "$server_bin" && -x "$game_bin" ]] || { echo "lossy_link: build first: scripts/build.sh release" >&2; exit 2; }

prefix="${LINK_PREFIX:-prlink}"
srv="${prefix}srv" cli="${prefix}cli"
work="$(mktemp -d "/tmp/${prefix}-XXXXXX")"
server_ip=10.213.0.1 client_ip=10.213.0.2 port=47800
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [[ -f "$work/wirefilter.pid" ]] && kill "$(cat "$work/wirefilter.pid")" 2>/dev/null || true
    for s in sw1 sw2; do [[ -f "$work/$s.pid" ]] && kill "$(cat "$work/$s.pid")" 2>/dev/null || true; done
    for n in "$srv" "$cli"; do
        for p in $(ip netns pids "$n" 2>/dev/null); do kill "$p" 2>/dev/null || true; done
        ip netns del "$n" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
[[ -n "${LINK_KEEP:-}" ]] && trap - EXIT

ip netns add "$srv"
ip netns add "$cli"
vde_switch -s "$work/sw1" -d -p "$work/sw1.pid"
vde_switch -s "$work/sw2" -d -p "$work/sw2.pid"
for pair in "$srv:sw1:$server_ip" "$cli:sw2:$client_ip"; do
    IFS=: read -r ns sw addr <<<"$pair"
    ip netns exec "$ns" ip link set lo up
    ip netns exec "$ns" ip tuntap add dev tap0 mode tap
    ip netns exec "$ns" vde_plug2tap -s "$work/$sw" -d tap0
    ip netns exec "$ns" ip addr add "$addr/24" dev tap0
    ip netns exec "$ns" ip link set tap0 up
done
wirefilter -v "$work/sw1:$work/sw2" -d "$delay" -l "$loss" --daemon --pidfile "$work/wirefilter.pid"

ip netns exec "$srv" "$server_bin" --bind "$server_ip" --port "$port" >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do grep -q "listening on" "$work/server.log" && break; sleep 0.1; done

# A clean lap's race time, for "nothing stalled": the ring at the test driver's speed.
clean_lap=6.5
finished=0 one_winner=0 within=0 samples=0 worst=0
for race in $(seq 1 "$races"); do
    for who in a b; do
        ip netns exec "$cli" "$game_bin" --headless --online --server "$server_ip:$port" \
            --player-id "link-$race-$who" --laps "$laps" --timeout $((120 + 60 * laps)) \
            --prefs "$work/$who.sqlite" --real-time --trace "$work/$race-$who.trace" >"$work/$race-$who.out" 2>&1 &
        pids+=($!)
        eval "pid_$who=\$!"
    done
    if [[ "$partition" != 0 ]]; then
        for _ in $(seq 1 600); do grep -q "race started" "$work/$race-a.out" && break; sleep 0.1; done
        sleep 1
        ip netns exec "$cli" nft -f - <<EOF
table inet ${prefix}cut {
    chain out {
        type filter hook output priority 0; policy accept;
        ip daddr $server_ip drop
    }
    chain in {
        type filter hook input priority 0; policy accept;
        ip saddr $server_ip drop
    }
}
EOF
        sleep "$partition"
        ip netns exec "$cli" nft delete table inet "${prefix}cut"
    fi
    wait "$pid_a" || true
    wait "$pid_b" || true
    ra=$(grep -o "online race: [^,]*" "$work/$race-a.out" | cut -d' ' -f3 || true)
    rb=$(grep -o "online race: [^,]*" "$work/$race-b.out" | cut -d' ' -f3 || true)
    ta=$(grep -o "race time [0-9.]*" "$work/$race-a.out" | cut -d' ' -f3 || echo 0)
    tb=$(grep -o "race time [0-9.]*" "$work/$race-b.out" | cut -d' ' -f3 || echo 0)
    [[ -n "$ra" && -n "$rb" ]] && finished=$((finished + 1))
    if [[ "$ra$rb" == "1st2nd" || "$ra$rb" == "2nd1st" ]]; then one_winner=$((one_winner + 1)); fi
    # Each player's drawn opponent against the opponent's own trace at the same moment.
    read -r w s <<<"$(awk -v limit=0.42 '
        FNR == 1 { file++ }
        $2 == "mine"  { n[file]++; t[file, n[file]] = $1; x[file, n[file]] = $3; z[file, n[file]] = $4 }
        $2 == "other" { m[file]++; ot[file, m[file]] = $1; ox[file, m[file]] = $3; oz[file, m[file]] = $4 }
        END {
            for (f = 1; f <= 2; f++) {
                g = 3 - f; j = 1
                for (i = 1; i <= m[f]; i++) {
                    tt = ot[f, i]
                    while (j < n[g] && t[g, j + 1] < tt) j++
                    if (j >= n[g] || t[g, j] > tt) continue
                    a = (tt - t[g, j]) / (t[g, j + 1] - t[g, j])
                    px = x[g, j] + a * (x[g, j + 1] - x[g, j]); pz = z[g, j] + a * (z[g, j + 1] - z[g, j])
                    d = sqrt((px - ox[f, i]) ^ 2 + (pz - oz[f, i]) ^ 2)
                    samples++; if (d <= limit) within++
                }
            }
            print within + 0, samples + 0
        }' "$work/$race-a.trace" "$work/$race-b.trace")"
    within=$((within + w)) samples=$((samples + s))
    worst=$(awk -v a="$ta" -v b="$tb" -v w="$worst" 'BEGIN { m = a > b ? a : b; print (m > w ? m : w) }')
    pct=$(awk -v w="$w" -v s="$s" 'BEGIN { printf "%.1f", s ? 100 * w / s : 0 }')
    echo "race $race: ${ra:-none} (${ta} s) and ${rb:-none} (${tb} s); opponent drawn within a car length ${pct} % of ${s} samples"
    if [[ -n "${LINK_TRACES:-}" ]]; then mkdir -p "$LINK_TRACES" && cp "$work/$race-"* "$LINK_TRACES/"; fi
    # A player who did not finish says why.
    for who in a b; do
        grep -q "online race: " "$work/$race-$who.out" || sed "s/^/    $who: /" <(tail -n 3 "$work/$race-$who.out")
    done
done

pct=$(awk -v w="$within" -v s="$samples" 'BEGIN { printf "%.1f", s ? 100 * w / s : 0 }')
limit=$(awk -v l="$laps" -v c="$clean_lap" 'BEGIN { print 2 * l * c }')
goal() { printf "  goal %-42s %-12s %-10s %s\n" "$1" "$2" "$3" "$4"; }
echo "goals (delay $delay ms, loss $loss %$( [[ $partition != 0 ]] && echo ", ${partition} s partition each race"), $races races of $laps lap(s)):"
goal "races finished with one winner" "$one_winner/$races" "$races/$races" "$( [[ $one_winner -eq $races ]] && echo ok || echo MISS )"
goal "opponent drawn within a car length" "$pct %" ">= 90 %" "$(awk -v p="$pct" 'BEGIN { print (p >= 90 ? "ok" : "MISS") }')"
goal "slowest race time (nothing stalled)" "$worst s" "<= $limit s" "$(awk -v w="$worst" -v l="$limit" 'BEGIN { print (w > 0 && w <= l ? "ok" : "MISS") }')"
