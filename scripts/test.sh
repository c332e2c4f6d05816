#!/usr/bin/env bash
# Sets everything up, builds and runs the whole test suite.
#   scripts/test.sh                  RelWithDebInfo build in build/
#   SANITIZE=ON scripts/test.sh      AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   SANITIZE=thread scripts/test.sh  ThreadSanitizer build in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

sanitize=${SANITIZE:-OFF}
build_dir=build
asan=OFF
tsan=OFF
case "$sanitize" in
    ON) build_dir=build-asan asan=ON ;;
    thread) build_dir=build-tsan tsan=ON ;;
    OFF) ;;
    *) echo "SANITIZE must be ON, thread or OFF" >&2; exit 2 ;;
esac

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKORVELL_SANITIZE="$asan" -DKORVELL_TSAN="$tsan" -DKORVELL_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
