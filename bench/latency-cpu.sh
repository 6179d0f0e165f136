#!/usr/bin/env bash
# Where a relay's latency goes on this machine: each target (the server with
# its console drawn off screen, the reference relay with Nagle off and with
# Nagle on) runs the latency scenario (40 receivers, 500 frames/s, 10 s) ROUNDS
# times, unpinned, and prints per run the tail, the target's user + system CPU
# time over the run, and its voluntary and involuntary context switches (an
# involuntary one is the target pre-empted, typically by a receiver its send
# woke on the same core). Needs root (a private network namespace).
#
#   bench/latency-cpu.sh [ROUNDS] [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
exec unshare -n bash -s "${1:-3}" "${2:-build}" <<'INNER'
set -euo pipefail
source bench/targets.sh
rounds=$1
bin=$2/bin
ip link set lo up
switches() { awk '/^voluntary_ctxt_switches/ {v=$2} /^nonvoluntary_ctxt_switches/ {n=$2} END {print v, n}' "/proc/$1/status"; }
for round in $(seq "$rounds"); do
  for target in server reference reference-nagle; do
    start_target "$target" "$bin"
    cpu=$(cpu_ms $pid)
    read -r voluntary involuntary < <(switches $pid)
    line=$("$bin/dv_loadgen" --scenario latency --receivers 40 --rate 500 --seconds 10 --port $port \
      --server-pid $pid | tail -1)
    cpu=$(( $(cpu_ms $pid) - cpu ))
    read -r voluntary2 involuntary2 < <(switches $pid)
    kill $pid; wait $pid 2> /dev/null || true
    python3 -c 'import json, sys; r = json.loads(sys.argv[1]); print("%-15s p50 %5d  p99 %5d  p999 %6d us  cpu %5s ms  switches %6s voluntary %6s involuntary" % (sys.argv[2], r["p50_us"], r["p99_us"], r["p999_us"], *sys.argv[3:]))' \
      "$line" "$target" "$cpu" $((voluntary2 - voluntary)) $((involuntary2 - involuntary))
  done
done
INNER
