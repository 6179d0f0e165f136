#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included, so they
# cannot rot), runs clang-tidy on the changed sources, builds the fuzz targets
# and the core and network tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (one clang build), gives the fuzz targets a short
# bounded run and runs those tests, runs every test of the normal build, and
# finally builds the Debian package and tries the server unpacked from it. Any
# sanitizer finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# The compiler cache keys on paths relative to the clone, so a later run on
# this machine finds it whatever folder that clone is in.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
# A sanitizer finding ends the program with an error, never just a message.
export ASAN_OPTIONS=detect_leaks=0:halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The tests that take the fixed game port, and the package test, run in a
# network namespace of their own where the machine allows one (as root, or
# through a user namespace), so no other program can hold the port. Elsewhere
# they use the machine's loopback and fail, not skip, when the port is taken.
if unshare -n true 2>/dev/null; then
  private_net=(unshare -n)
elif unshare -rn true 2>/dev/null; then
  private_net=(unshare -rn)
else
  private_net=()
  echo "test.sh: no private network namespace here (unshare -n is not allowed):" \
    "the tests use this machine's loopback and fail if port 2020 is taken" >&2
fi
in_private_net() {
  if [ ${#private_net[@]} -eq 0 ]; then
    "$@"
  else
    "${private_net[@]}" sh -c 'ip link set lo up && exec "$@"' sh "$@"
  fi
}

cmake -S . -B build -G Ninja -DDV_BENCH=ON -DDV_TESTS=ON >/dev/null
cmake --build build -j "$jobs"

# clang-tidy on the sources this change touches (scripts/tidy.sh build --all
# checks every source; on two cores that takes far longer than this run).
scripts/tidy.sh build

# One clang build serves the fuzz targets and the sanitizer pass: the code
# under test is compiled once, with AddressSanitizer, UndefinedBehaviorSanitizer
# and (in the libraries the fuzz targets reach, compiled with -O1 so the fuzzer
# is not slowed) the fuzzer's coverage. It compiles only what it runs: the fuzz
# targets, and the tests labelled core or net with the replay of the fuzz
# seeds (target dv_sanitized_tests).
CC=clang CXX=clang++ cmake -S . -B build-san -G Ninja -DDV_SANITIZE=ON -DDV_FUZZ=ON -DDV_TESTS=ON \
  -DDV_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-san -j "$jobs" --target dv_sanitized_tests fuzz_server_receive fuzz_client_receive

# A short, bounded run of the libFuzzer targets from the checked-in seeds; new
# inputs go to a scratch corpus, and what fails to crash files, in the build
# folder. The seed is fixed (DV_FUZZ_SEED changes it) and logged.
fuzz_seed=${DV_FUZZ_SEED:-2020}
for side in server client; do
  mkdir -p "build-san/corpus/$side" build-san/crashes
  echo "fuzz_${side}_receive: seed $fuzz_seed"
  if ! "build-san/bin/fuzz_${side}_receive" -seed="$fuzz_seed" -max_total_time=25 -timeout=10 \
    -artifact_prefix="build-san/crashes/$side-" -dict="fuzz/$side.dict" -max_len=16384 \
    "build-san/corpus/$side" "fuzz/seeds/$side" >"build-san/fuzz-$side.log" 2>&1; then
    cat "build-san/fuzz-$side.log"
    exit 1
  fi
  tail -n 1 "build-san/fuzz-$side.log"
done

in_private_net ctest --test-dir build-san --output-on-failure -j "$jobs" -L 'core|net'

in_private_net ctest --test-dir build --output-on-failure -j "$jobs"

in_private_net scripts/test-package.sh build
