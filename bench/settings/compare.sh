#!/usr/bin/env bash
# Times the server-history benchmark (dv_settingsbench) on this tree and on an
# older one in the same run, the two alternating, and prints the medians with
# the ratio old / new.
#
#   bench/settings/compare.sh [OLD_COMMIT] [ROUNDS]
#
# OLD_COMMIT defaults to the parent of the last commit that changed the INI
# module. The old tree is checked out in a scratch worktree (build-settings-old/,
# ignored by git); this benchmark and bench/CMakeLists.txt are copied in and only
# the benchmark is built there. This tree's build folder is build/.
set -euo pipefail
cd "$(dirname "$0")/../.."
old=${1:-$(git rev-parse "$(git log -1 --format=%H -- src/shared/Ini.cpp)^")}
rounds=${2:-5}
scratch=build-settings-old

if [ ! -d "$scratch" ]; then
  git worktree add --detach "$scratch" "$old" >/dev/null
fi
git -C "$scratch" checkout -q --detach "$old"
mkdir -p "$scratch/bench/settings"
cp bench/settings/ServerHistoryBench.cpp "$scratch/bench/settings/"
cp bench/CMakeLists.txt "$scratch/bench/"
cmake -S "$scratch" -B "$scratch/build" -G Ninja -DDV_BENCH=ON -DDV_TESTS=OFF >/dev/null
cmake --build "$scratch/build" -j2 --target dv_settingsbench >/dev/null
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target dv_settingsbench >/dev/null

out=$(mktemp -d)
for round in $(seq "$rounds"); do
  for side in old new; do
    binary=build/bin/dv_settingsbench
    [ "$side" = old ] && binary="$scratch/build/bin/dv_settingsbench"
    "$binary" --benchmark_format=json --benchmark_min_time=0.5 >"$out/$side-$round.json"
  done
done

python3 - "$out" "$old" "$(git rev-parse --short HEAD)" <<'PY'
import json, os, statistics, sys
folder, old, new = sys.argv[1:4]
times = {"old": {}, "new": {}}
for name in sorted(os.listdir(folder)):
    side = name.split("-")[0]
    for b in json.load(open(os.path.join(folder, name)))["benchmarks"]:
        times[side].setdefault(b["name"], []).append(b["real_time"])
print(f"old = {old[:10]}, new = {new}; medians of {len(next(iter(times['new'].values())))} alternating runs")
print(f"{'benchmark':32} {'old ms':>10} {'new ms':>10} {'old/new':>8}")
for name in times["new"]:
    o, n = statistics.median(times["old"][name]), statistics.median(times["new"][name])
    print(f"{name:32} {o:10.3f} {n:10.3f} {o / n:8.1f}")
print("load average:", open("/proc/loadavg").read().split()[:3])
PY
rm -rf "$out"
