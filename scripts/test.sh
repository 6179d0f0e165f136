#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included, so they
# cannot rot), runs clang-tidy on the changed sources, gives the fuzz targets
# a short bounded run, runs the core tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and
# runs every test of the normal build, and finally builds the Debian package
# and tries the server unpacked from it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DDV_BENCH=ON -DDV_TESTS=ON >/dev/null
cmake --build build -j "$jobs"

# clang-tidy on the sources this change touches (scripts/tidy.sh build --all
# checks every source; on two cores that takes far longer than this run).
scripts/tidy.sh build

# A short, bounded run of the libFuzzer targets (clang), from the checked-in
# seeds; new inputs go to a scratch corpus in the build folder.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DDV_FUZZ=ON -DDV_TESTS=OFF -DDV_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_server_receive fuzz_client_receive
for side in server client; do
  mkdir -p "build-fuzz/corpus/$side"
  if ! "build-fuzz/bin/fuzz_${side}_receive" -max_total_time=25 -dict="fuzz/$side.dict" \
    -max_len=16384 "build-fuzz/corpus/$side" "fuzz/seeds/$side" >"build-fuzz/fuzz-$side.log" 2>&1; then
    cat "build-fuzz/fuzz-$side.log"
    exit 1
  fi
  tail -n 1 "build-fuzz/fuzz-$side.log"
done

cmake -S . -B build-asan -G Ninja -DDV_SANITIZE=ON -DDV_BENCH=OFF -DDV_TESTS=ON \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L core

ctest --test-dir build --output-on-failure -j "$jobs"

scripts/test-package.sh build
