#!/usr/bin/env bash
# Configures and builds the whole tree into build/ (or $GARDIX_BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${GARDIX_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${GARDIX_BUILD_TYPE:-RelWithDebInfo}
cmake --build "$build" --parallel "$(nproc)"
