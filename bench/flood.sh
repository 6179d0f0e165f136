#!/usr/bin/env bash
# The flood benchmark: the latency scenario (one artist at 500 frames/s, 40
# receivers, 10 s, all from 127.0.0.1, which is exempt from pacing) alone, and
# beside F flooding players from 127.0.0.2 that keep their sockets full of
# drawing frames, once with pacing as shipped and once with drawing pacing off
# (Drawing Rate=0). Each run starts a fresh headless server; the order of the
# three cases rotates from run to run. Needs root (a private network namespace,
# so the fixed port 2020 cannot clash).
#
#   bench/flood.sh [RUNS] [FLOODERS] > bench/results/flood.jsonl
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
flooders=${2:-4}
exec unshare -n bash -s "$runs" "$flooders" <<'INNER'
set -euo pipefail
runs=$1 flooders=$2
ip link set lo up
bin=build/bin
ini=$bin/Data/Server.ini
saved=$(mktemp)
had_ini=0
[ -f "$ini" ] && cp "$ini" "$saved" && had_ini=1
restore() { if [ $had_ini = 1 ]; then cp "$saved" "$ini"; else rm -f "$ini"; fi; rm -f "$saved"; }
trap restore EXIT
one() { # label, extra loadgen options, Server.ini text
  printf '%s' "$3" > "$ini"
  "$bin/Doodlevox_Server" --headless > /dev/null 2>&1 &
  local server=$!
  for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/2020) 2>/dev/null && break; sleep 0.1; done
  "$bin/dv_loadgen" --scenario latency --receivers 40 --rate 500 --seconds 10 --port 2020 --label "$1" $2 || true
  kill "$server"; wait "$server" || true
}
cases=(alone paced unpaced)
for run in $(seq "$runs"); do
  for i in 0 1 2; do
    case ${cases[$(( (i + run) % 3 ))]} in
      alone) one alone "" "" ;;
      paced) one paced "--flooders $flooders" "" ;;
      unpaced) one unpaced "--flooders $flooders" $'[Limits]\r\nDrawing Rate=0\r\n' ;;
    esac
  done
done
INNER
