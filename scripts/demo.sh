#!/usr/bin/env bash
# From a fresh Debian 12 machine: installs what is needed, builds, and shows
# the event road: a demo site whose controller is the controller emulator,
# Server recording the cards presented at its readers, a monitor client
# receiving them; then prints the journal and the monitor's records.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${GARDIX_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
"$top/scripts/demo-run.sh" "$build"
