#!/usr/bin/env bash
# From a fresh Debian 12 machine: installs what is needed, builds, creates a
# database with a small demo site on the embedded engine and prints what it holds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${GARDIX_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
"$build/bin/gardix-createdb" --force --demo --show "$build/demo.gdb"
