#!/usr/bin/env bash
# Sets everything up, builds and runs the whole test suite.
#   scripts/test.sh            RelWithDebInfo build in build/
#   SANITIZE=ON scripts/test.sh   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

sanitize=${SANITIZE:-OFF}
build_dir=build
[ "$sanitize" = ON ] && build_dir=build-asan

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKORVELL_SANITIZE="$sanitize" -DKORVELL_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
