#!/usr/bin/env bash
# Times the tool on files in today's layout (every object in object streams)
# beside MuPDF's incremental save, qpdf's rewrite and cat, in one run on this
# machine: the median of 3 runs of wall time and peak resident memory, their
# ratios, and the output sizes. Nothing is asserted. Each file is timed on
# every core, then again on four (taskset -c 0-3), each row with the cores
# it had. Last, the paths that numbered the files (one run with -v each),
# with why the fast reader declined any, counted.
#   bench/lean.sh           50,000, 100,000 and 1,000,000 bookmarks; a million spread
#                           evenly under ten top-level items, with a thousand pages
#                           (make-fixture spread); 512 MiB with 10,000
#   bench/lean.sh --small   small files, to check that the script works
#   NB_TOOL=BINARY bench/lean.sh ...   times that binary in place of this tree's build
#   NB_BEFORE=BINARY bench/lean.sh ... times that one too, in a row "before" of each table
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=3
counts=(50000 100000 1000000)
spread=1000000
big=(streams 512 10000)
if [ "${1:-}" = "--small" ]; then
  runs=1
  counts=(2000 20000)
  spread=20000
  big=(streams 4 500)
fi
mutool_number=${NB_MUTOOL_NUMBER:-$root/../shared/peers/mutool_number.sh}
build=$root/build-bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j4 --target number-bookmarks make-fixture >/dev/null
tool=${NB_TOOL:-$build/number-bookmarks}  # NB_TOOL: another build to time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "MICROSECONDS KIB" for one run of the command in $@, on the cores
# that ${cores[@]} (a taskset command, or nothing) leaves it; the writes of
# the run before are flushed first, so that no run pays for them.
measure() {
  local start end
  sync
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "${cores[@]}" "$@" > /dev/null 2>&1 || true
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -n 1 "$work/rss")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One row: the command's median time and memory, their ratios to the
# tool's, and its output's size.
row() {
  local name=$1 file=$2 size=$3
  awk -v name="$name" -v size="$size" \
      -v t="$(cut -d' ' -f1 "$file" | median)" -v m="$(cut -d' ' -f2 "$file" | median)" \
      -v bt="$(cut -d' ' -f1 "$work/tool" | median)" -v bm="$(cut -d' ' -f2 "$work/tool" | median)" \
    'BEGIN { printf "  %-22s %9.3f s %9.1f MiB %8.2f x tool time %7.2f x tool memory   output %.2f MiB\n",
             name, t / 1e6, m / 1024, t / bt, m / bm, size / 1048576 }'
}

# Times the tool and the others on one file, once on every core and once
# on four.
bench_file() {
  local label=$1 pdf=$2
  cores=()
  bench_on_cores "$label" "$pdf"
  cores=(taskset -c 0-3)
  bench_on_cores "$label" "$pdf"
  cores=()
}

bench_on_cores() {
  local label=$1 pdf=$2
  cat "$pdf" > /dev/null  # into the page cache
  local kinds=(tool mutool qpdf cat)
  [ -z "${NB_BEFORE:-}" ] || kinds+=(before)
  for kind in "${kinds[@]}"; do : > "$work/$kind"; done
  for _ in $(seq "$runs"); do
    rm -f "$work/out-tool.pdf"; measure "$tool" -q -f -o "$work/out-tool.pdf" "$pdf" >> "$work/tool"
    if [ -n "${NB_BEFORE:-}" ]; then
      rm -f "$work/out-before.pdf"
      measure "$NB_BEFORE" -q -f -o "$work/out-before.pdf" "$pdf" >> "$work/before"
    fi
    rm -f "$work/out-mutool.pdf"; measure "$mutool_number" incremental "$pdf" "$work/out-mutool.pdf" >> "$work/mutool"
    rm -f "$work/out-qpdf.pdf"; measure qpdf "$pdf" "$work/out-qpdf.pdf" >> "$work/qpdf"
    rm -f "$work/out-cat.pdf"; measure sh -c "cat '$pdf' > '$work/out-cat.pdf'" >> "$work/cat"
  done
  echo "$label: input $(awk -v s="$(stat -c %s "$pdf")" 'BEGIN { printf "%.2f MiB", s / 1048576 }'), median of $runs," \
       "cores: $("${cores[@]}" nproc)${cores[*]:+ (${cores[*]})}"
  for kind in "${kinds[@]}"; do
    local size=0
    [ -f "$work/out-$kind.pdf" ] && size=$(stat -c %s "$work/out-$kind.pdf")
    row "$kind" "$work/$kind" "$size"
  done
  awk -v i="$(stat -c %s "$pdf")" -v o="$(stat -c %s "$work/out-tool.pdf" 2>/dev/null || echo 0)" \
    'BEGIN { printf "  tool output / input: %.2f\n", o / i }'
  rm -f "$work"/out-*.pdf
  [ ${#cores[@]} -eq 0 ] || return 0
  "$tool" -v -f -o "$work/out-tool.pdf" "$pdf" 2>&1 >/dev/null |
    sed -n 's/^number-bookmarks: [^:]*: //p' >> "$work/paths" || true
  rm -f "$work/out-tool.pdf"
}

: > "$work/paths"
cores=()
for n in "${counts[@]}"; do
  "$build/make-fixture" outline "$n" "$work/plain.pdf"
  qpdf --object-streams=generate "$work/plain.pdf" "$work/many.pdf"
  rm -f "$work/plain.pdf"
  bench_file "$n bookmarks in object streams" "$work/many.pdf"
  rm -f "$work/many.pdf"
done
"$build/make-fixture" spread "$spread" "$work/plain.pdf"
qpdf --object-streams=generate "$work/plain.pdf" "$work/spread.pdf"
rm -f "$work/plain.pdf"
bench_file "$spread bookmarks spread, with pages, in object streams" "$work/spread.pdf"
rm -f "$work/spread.pdf"
"$build/make-fixture" "${big[@]}" "$work/plain.pdf"
qpdf --object-streams=generate --preserve-unreferenced --stream-data=preserve "$work/plain.pdf" "$work/big.pdf"
rm -f "$work/plain.pdf"
bench_file "${big[*]} in object streams" "$work/big.pdf"
echo "paths (and the fast reader's reasons to decline), counted:"
sort "$work/paths" | uniq -c | sort -rn
