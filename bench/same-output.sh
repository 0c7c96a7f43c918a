#!/usr/bin/env bash
# Runs two builds of number-bookmarks on the same inputs and reports every
# input where their standard output, exit status or output file differ: the
# check that a change to how the tool works leaves what it writes alone.
#   bench/same-output.sh OLD_TOOL NEW_TOOL [FILE...]
#   bench/same-output.sh --big OLD_TOOL NEW_TOOL
# Without files: every kept fuzz input, the update path's and the lean
# reader's included (settings bytes stripped), and the benchmark's generated
# documents, each with three sets of answers; --big adds bench/lean.sh's two
# millions in object streams (a few minutes more).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
big=false
if [ "${1:-}" = "--big" ]; then big=true; shift; fi
old=$(realpath "$1"); new=$(realpath "$2"); shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"

inputs=("$@")
if [ ${#inputs[@]} -eq 0 ]; then
  build=$root/build-bench
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j4 --target make-fixture >/dev/null
  n=0
  for f in "$root"/fuzz/regressions/* "$root"/fuzz/seeds/* "$root"/fuzz/corpus/* \
           "$root"/fuzz/update-regressions/* "$root"/fuzz/update-seeds/* \
           "$root"/fuzz/update-corpus/* "$root"/fuzz/lean-regressions/*; do
    n=$((n + 1)); tail -c +4 "$f" > "$work/in/k$n.pdf"
  done
  "$build/make-fixture" sample "$work/in/sample.pdf"
  "$build/make-fixture" outline 20000 "$work/in/outline.pdf"
  "$build/make-fixture" streams 8 1000 "$work/in/streams.pdf"
  "$build/make-fixture" spread 30000 "$work/plain.pdf"
  qpdf --object-streams=generate "$work/plain.pdf" "$work/in/spread.pdf"
  if $big; then
    "$build/make-fixture" outline 1000000 "$work/plain.pdf"
    qpdf --object-streams=generate "$work/plain.pdf" "$work/in/million.pdf"
    "$build/make-fixture" spread 1000000 "$work/plain.pdf"
    qpdf --object-streams=generate "$work/plain.pdf" "$work/in/spread-million.pdf"
  fi
  rm -f "$work/plain.pdf"
  inputs=("$work"/in/*.pdf)
fi

# One input, one tool, one set of answers: prints a digest of all it did.
run_one() {
  local tool=$1 pdf=$2 answers=$3 dir
  dir=$(mktemp -d -p "$work")
  cp "$pdf" "$dir/doc.pdf"
  local status=0
  (cd "$dir" && printf "doc.pdf\n$answers" | timeout 60 "$tool" > out.txt 2> err.txt) || status=$?
  local made=none
  [ -f "$dir/doc.num.pdf" ] && made=$(sha256sum < "$dir/doc.num.pdf" | cut -c1-16)
  echo "$status $(sha256sum < "$dir/out.txt" | cut -c1-16) $(sha256sum < "$dir/err.txt" | cut -c1-16) $made"
  rm -rf "$dir"
}
export -f run_one
export work

compare() {
  local pdf=$1 answers
  for answers in 'n\n0\n0\n' 'y\n1\n2\n' 'y\n0\n0\n'; do
    a=$(run_one "$old" "$pdf" "$answers"); b=$(run_one "$new" "$pdf" "$answers")
    [ "$a" = "$b" ] || echo "DIFFERS: $pdf answers '$answers': old $a, new $b"
  done
}
export -f compare
export old new
printf '%s\n' "${inputs[@]}" | xargs -P "$(nproc)" -I{} bash -c 'compare "$@"' _ {} > "$work/report"
if [ -s "$work/report" ]; then
  cat "$work/report"
  echo "$(wc -l < "$work/report") differences over ${#inputs[@]} inputs"
  exit 1
fi
echo "same output on all ${#inputs[@]} inputs, three sets of answers each"
