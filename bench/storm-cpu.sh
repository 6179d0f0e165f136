#!/usr/bin/env bash
# CPU time of a storm of logins, steadier than its wall time on a shared
# machine: each target (the server with its console drawn off screen, the
# reference relay with Nagle off and with Nagle on) is started on CPU 0, logs
# in one probe client, then ROUNDS times 200 clients log in at once from CPU 1
# and stay; the target's user + system time over the logins is read from
# /proc/PID/stat before the clients close. Prints one line per round, then the
# medians. Needs root (a private network namespace, so port 2020 cannot clash).
#
#   bench/storm-cpu.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
exec unshare -n bash -s "${1:-5}" <<'INNER'
set -euo pipefail
source bench/targets.sh
rounds=$1
ip link set lo up
bin=build/bin
for target in server reference reference-nagle; do
  start_target "$target" "$bin" taskset -c 0
  figures=()
  for round in $(seq "$rounds"); do
    before=$(cpu_ms $pid)
    # The clients log in and stay 1.5 s; the reading at 1.2 s leaves their closes out.
    taskset -c 1 "$bin/dv_loadgen" --scenario idle --connections 200 --seconds 1.5 --port $port \
      --server-pid $pid > /dev/null &
    load=$!
    sleep 1.2
    after=$(cpu_ms $pid)
    wait $load
    sleep 0.5
    figures+=($((after - before)))
    echo "$target round $round: $((after - before)) ms"
  done
  kill $pid; wait $pid 2> /dev/null || true
  printf '%s\n' "${figures[@]}" | sort -n | awk -v t="$target" '{a[NR]=$1} END {print t ": median " a[int((NR+1)/2)] " ms CPU per storm of 200 logins"}'
done
INNER
