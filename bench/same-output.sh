#!/usr/bin/env bash
# Runs two builds of number-bookmarks on the same inputs and reports every
# input where their standard output, exit status or output file differ: the
# check that a change to how the tool works leaves what it writes alone.
#   [JOBS=N] bench/same-output.sh OLD_TOOL NEW_TOOL [FILE...]
#   [JOBS=N] bench/same-output.sh --big OLD_TOOL NEW_TOOL
# Without files: every kept fuzz input of both paths (settings bytes
# stripped), the examples and the benchmark's generated documents, each
# through the dialogue with three sets of answers and through the command
# line (-f, --append, -c --append -v, --password-file); --big adds
# bench/lean.sh's two millions in object streams (a few minutes more).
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
  for f in "$root"/fuzz/{regressions,seeds,corpus,update-seeds,update-corpus,update-regressions,lean-regressions}/*; do
    n=$((n + 1)); tail -c +4 "$f" > "$work/in/$(basename "$(dirname "$f")")-$n.pdf"
  done
  cp "$root"/examples/*.pdf "$work/in/"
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

# One input, one tool, one way of running it (answers for the dialogue, or
# "cli ARGS..." for the command line): prints a digest of all it did. With
# a fourth argument the output is digested as its size and its decrypted
# content (qpdf --qdf), which random initialisation vectors leave alone.
run_one() {
  local tool=$1 pdf=$2 how=$3 plain=${4:-} dir
  dir=$(mktemp -d -p "$work")
  cp "$pdf" "$dir/doc.pdf"
  printf 'owner\n' > "$dir/key.txt"
  local status=0
  if [ "${how#cli }" != "$how" ]; then
    # shellcheck disable=SC2086
    (cd "$dir" && timeout 60 "$tool" ${how#cli } doc.pdf < /dev/null > out.txt 2> err.txt) || status=$?
  else
    (cd "$dir" && printf "doc.pdf\n$how" | timeout 60 "$tool" > out.txt 2> err.txt) || status=$?
  fi
  local made=none
  [ -f "$dir/doc.num.pdf" ] && made=$(sha256sum < "$dir/doc.num.pdf" | cut -c1-16)
  if [ -n "$plain" ] && [ -f "$dir/doc.num.pdf" ]; then
    made="$(stat -c %s "$dir/doc.num.pdf")-$( (qpdf --decrypt --static-id --qdf \
      "$dir/doc.num.pdf" - 2>/dev/null || true) | sha256sum | cut -c1-16)"
  fi
  echo "$status $(sha256sum < "$dir/out.txt" | cut -c1-16) $(sha256sum < "$dir/err.txt" | cut -c1-16) $made"
  rm -rf "$dir"
}
export -f run_one
export work

compare() {
  local pdf=$1 how
  for how in 'n\n0\n0\n' 'y\n1\n2\n' 'y\n0\n0\n' 'cli -f' 'cli --append' \
             'cli -c --append -v' 'cli --password-file=key.txt'; do
    a=$(run_one "$old" "$pdf" "$how"); b=$(run_one "$new" "$pdf" "$how")
    [ "$a" = "$b" ] && continue
    # An encrypted output differs from run to run: the old tool's two runs
    # tell, and then the outputs are compared decrypted.
    if [ "$(run_one "$old" "$pdf" "$how")" != "$a" ]; then
      a=$(run_one "$old" "$pdf" "$how" plain); b=$(run_one "$new" "$pdf" "$how" plain)
      [ "$a" = "$b" ] && continue
    fi
    echo "DIFFERS: $pdf '$how': old $a, new $b"
  done
}
export -f compare
export old new
printf '%s\n' "${inputs[@]}" | xargs -P "${JOBS:-$(nproc)}" -I{} bash -c 'compare "$@"' _ {} > "$work/report"
if [ -s "$work/report" ]; then
  cat "$work/report"
  echo "$(wc -l < "$work/report") differences over ${#inputs[@]} inputs"
  exit 1
fi
echo "same output on all ${#inputs[@]} inputs, seven ways each"
