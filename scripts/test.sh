#!/usr/bin/env bash
# From a fresh Debian 12 machine: installs what is needed, builds, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
eval "$("$top/scripts/start-firebird-server.sh")"
"$top/scripts/build.sh"
cd "${GARDIX_BUILD_DIR:-$top/build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
