#!/usr/bin/env bash
# CI's fuzzing step: build the four targets, replay every kept reproducer and
# seed, then fuzz the four targets from their committed corpora for a
# while. Any finding fails.
#   fuzz/run-ci.sh [SECONDS]   (the total, shared by the four targets)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-75}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/build.sh" "$work/bin" ${NB_FUZZ_CMAKE_ARGS:-} >/dev/null
job=$work/bin/fuzz_job
update=$work/bin/fuzz_update
lean=$work/bin/fuzz_lean
printed=$work/bin/fuzz_printed
mkdir -p "$here/update-regressions" "$here/update-corpus"
"$job" -runs=0 "$here/regressions" "$here/seeds" "$here/corpus"
"$update" -runs=0 "$here/update-regressions" "$here/update-seeds" "$here/update-corpus"
# The lean replay also prints why the lean reader declined the inputs it did, counted.
NB_DECLINE_COUNTS=1 "$lean" -runs=0 "$here/lean-regressions" "$here/update-regressions" "$here/update-seeds" "$here/update-corpus"
"$printed" -runs=0 "$here/printed-seeds"
mkdir -p "$work/corpus" "$work/update-corpus" "$work/lean-corpus" "$work/printed-corpus"
cd "$work"
# A finding is printed whole before the work directory goes, so that a
# failed run can be reproduced: the hex digits, read back (xxd -r -p), give the input.
show_findings() {
  for found in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -f "$found" ] || continue
    echo "finding $(basename "$found"), as hex:"
    od -An -tx1 -v "$found" | tr -d " \n" | fold -w 64; echo
  done
}
trap 'show_findings; rm -rf "$work"' EXIT
share=$(( seconds / 4 ))
"$job" -max_total_time="$share" -dict="$here/pdf.dict" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$work/corpus" "$here/seeds" "$here/corpus" "$here/regressions"
"$update" -max_total_time="$share" -dict="$here/pdf.dict" -max_len=8192 \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work/update-corpus" "$here/update-seeds" \
  "$here/update-corpus" "$here/update-regressions"
"$lean" -max_total_time="$share" -dict="$here/pdf.dict" -max_len=8192 \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work/lean-corpus" "$here/update-seeds" \
  "$here/update-corpus" "$here/update-regressions" "$here/lean-regressions"
"$printed" -max_total_time="$(( seconds - 3 * share ))" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$work/printed-corpus" "$here/printed-seeds"
