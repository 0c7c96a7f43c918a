#!/usr/bin/env bash
# CI's fuzzing step: build the four targets and replay every kept reproducer,
# seed and corpus file through them (any failure there fails the step), then
# fuzz each target from its committed corpora for a fixed number of runs from
# a fixed seed. What that short run finds is printed whole, to be kept as a
# reproducer and mended, but fails the step only with NB_FUZZ_STRICT=1: it is
# a fault the code already had as often as one the change brings (the
# replays hold what was mended), and libFuzzer does not repeat a run exactly.
#   fuzz/run-ci.sh [SCALE]   (runs per target times SCALE, 1 unless given)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scale=${1:-1}
seed=${NB_FUZZ_SEED:-1}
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
# Each run count includes the replay of the target's corpora; about 30 s each
# on one core. The time limit only stops a run that hangs.
found=0
fuzz() {
  local target=$1 runs=$2; shift 2
  "$target" -seed="$seed" -runs="$(( runs * scale ))" -max_total_time=900 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 "$@" || found=1
}
fuzz "$job" 12000 -dict="$here/pdf.dict" -max_len=8192 \
  "$work/corpus" "$here/seeds" "$here/corpus" "$here/regressions"
fuzz "$update" 10000 -dict="$here/pdf.dict" -max_len=8192 \
  "$work/update-corpus" "$here/update-seeds" "$here/update-corpus" "$here/update-regressions"
fuzz "$lean" 150000 -dict="$here/pdf.dict" -max_len=8192 \
  "$work/lean-corpus" "$here/update-seeds" "$here/update-corpus" "$here/update-regressions" \
  "$here/lean-regressions"
fuzz "$printed" 100000 -max_len=4096 "$work/printed-corpus" "$here/printed-seeds"
if [ "$found" = 1 ]; then
  echo "fuzz/run-ci.sh: the short fuzzing run found an input that fails (printed below as hex)"
  [ "${NB_FUZZ_STRICT:-0}" = 1 ] && exit 1
fi
exit 0
