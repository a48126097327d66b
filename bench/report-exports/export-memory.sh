#!/usr/bin/env bash
# The exports' memory at 10k, 100k and 1M journal rows: each size in a
# process of its own, the text formats at every size, the page images (one
# file a page, some gigabytes for BMP) at 10k only. A run by hand, never a
# test; it takes the better part of an hour.
#   bench/report-exports/export-memory.sh [BUILD_DIR]
# The pages of a million rows wait in a temporary file of about 7 GB, and
# their RTF takes about 7 GB twice while it is written (the pages' body, then
# the document): TMPDIR should name a disk with 25 GB free.
set -euo pipefail
build=${1:-build}
export QT_QPA_PLATFORM=offscreen
"$build/bin/bench_report_exports" 10000
for rows in 100000 1000000; do
  "$build/bin/bench_report_exports" "$rows" pdf xlsx csv html rtf
done
