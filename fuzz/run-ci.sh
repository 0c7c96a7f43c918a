#!/usr/bin/env bash
# CI's fuzzing step: build the target, replay every kept reproducer and seed,
# then fuzz from the committed corpus for a while. Any finding fails.
#   fuzz/run-ci.sh [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-75}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
target=$("$here/build.sh" "$work/bin" ${NB_FUZZ_CMAKE_ARGS:-} | tail -n 1)
"$target" -runs=0 "$here/regressions" "$here/seeds" "$here/corpus"
mkdir -p "$work/corpus"
cd "$work"
"$target" -max_total_time="$seconds" -dict="$here/pdf.dict" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$work/corpus" "$here/seeds" "$here/corpus" "$here/regressions"
