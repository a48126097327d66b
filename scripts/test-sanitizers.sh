#!/usr/bin/env bash
# Builds the tree into build-asan/ (or $GARDIX_ASAN_BUILD_DIR) with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests there.
# Arguments go to ctest (for example: -R config). Too slow for CI's time limit:
# run it before a change that touches object lifetimes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${GARDIX_ASAN_BUILD_DIR:-$top/build-asan}
jobs=${GARDIX_JOBS:-$(nproc)}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The many-workstation cases need the Firebird server, as in scripts/test.sh.
eval "$("$top/scripts/start-firebird-server.sh")"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGARDIX_SANITIZE=ON "${launcher[@]}"
cmake --build "$build" --parallel "$jobs"
# Leaks are not reported: the database engine and Qt keep process-wide
# allocations to the end. Every other finding ends the test that made it.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
cd "$build"
ctest --output-on-failure --parallel "$jobs" --timeout 1200 "$@"
