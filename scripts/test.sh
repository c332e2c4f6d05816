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
status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" || status=$?
if ((status)); then
    # A CI log is often read from its end: show each failed test there once more, run alone,
    # with the tail of its own log, and keep the first run's verdict.
    failed=$(cut -d: -f2- "$build_dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
    echo "== the failed tests, run again one at a time"
    ctest --test-dir "$build_dir" --rerun-failed --output-on-failure || true
    for name in $failed; do
        for log in "$build_dir"/test-logs/*."$name".log; do
            [ -f "$log" ] || continue
            echo "== the last lines of $log"
            tail -n 40 "$log"
        done
    done
    echo "== failed in the first run: $(echo $failed)"
fi
exit "$status"
