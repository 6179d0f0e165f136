# Sourced by the benchmark scripts. start_target TARGET BIN [PREFIX...] starts
# the server (its console drawn off screen), the reference relay with Nagle
# off ("reference") or on ("reference-nagle") from BIN, with PREFIX before it
# (say "taskset -c 0"), and returns once it has served a login and the
# server's splash has closed; it sets pid and port. cpu_ms PID is the
# process's user + system time so far.
tick=$(getconf CLK_TCK)
cpu_ms() { awk -v t="$tick" '{print int(($14 + $15) * 1000 / t)}' "/proc/$1/stat"; }

start_target() {
  local target=$1 bin=$2
  shift 2
  case $target in
  server) (cd "$bin" && QT_QPA_PLATFORM=offscreen exec "$@" ./Doodlevox_Server > /dev/null 2>&1) & port=2020 ;;
  reference) "$@" "$bin/dv_reference_relay" 2030 > /dev/null & port=2030 ;;
  reference-nagle) "$@" "$bin/dv_reference_relay" 2030 --nagle > /dev/null & port=2030 ;;
  esac
  pid=$!
  for _ in $(seq 100); do
    "$bin/dv_loadgen" --scenario storm --connections 1 --port $port --timeout 5 > /dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 2 # the server's splash closes
}
