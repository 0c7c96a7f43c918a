#!/usr/bin/env bash
# Times the update path beside `cat FILE > OUT` and `qpdf FILE OUT` on
# generated files, in one run on this machine: the median over several runs
# of wall time and peak resident memory, and their ratios to cat and qpdf.
# The unchanged bytes are written two ways: from the mapping (the tool's
# way) and with copy_file_range (--copy). Nothing is asserted.
#   bench/update.sh           512 MiB with 10,000 bookmarks; 1,000,000 bookmarks in object streams
#   bench/update.sh --small   small files, to check that the script works
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=5
big=(streams 512 10000)
many=1000000
if [ "${1:-}" = "--small" ]; then
  runs=1
  big=(streams 8 1000)
  many=20000
fi
build=$root/build-bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target update-driver make-fixture >/dev/null
driver=$build/update-driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "SECONDS KIB" for one run of the command in $@.
# The writes of the run before are flushed first, so that no run pays for them.
measure() {
  local start end
  sync
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "$@" > /dev/null 2>&1 || [ $? -eq 3 ]
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(cat "$work/rss")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One row: the command's median time and memory, and their ratios to the base's.
row() {
  local name=$1 file=$2 base=$3
  awk -v name="$name" -v t="$(cut -d' ' -f1 "$file" | median)" -v m="$(cut -d' ' -f2 "$file" | median)" \
      -v bt="$(cut -d' ' -f1 "$base" | median)" -v bm="$(cut -d' ' -f2 "$base" | median)" \
    'BEGIN { printf "  %-28s %9.3f s %9.1f MiB %7.2f x time %7.2f x memory\n", name, t / 1e6, m / 1024, t / bt, m / bm }'
}

bench_file() {
  local label=$1 pdf=$2 n=$3
  cat "$pdf" > /dev/null  # into the page cache
  for kind in map copy cat qpdf; do : > "$work/$kind"; done
  for _ in $(seq "$n"); do
    rm -f "$work/out.pdf"; measure "$driver" "$pdf" "$work/out.pdf" >> "$work/map"
    rm -f "$work/out.pdf"; measure "$driver" --copy "$pdf" "$work/out.pdf" >> "$work/copy"
    rm -f "$work/out.pdf"; measure sh -c "cat '$pdf' > '$work/out.pdf'" >> "$work/cat"
    rm -f "$work/out.pdf"; measure qpdf "$pdf" "$work/out.pdf" >> "$work/qpdf"
  done
  echo "$label: $(( $(stat -c %s "$pdf") / 1048576 )) MiB, $n runs; ratios to cat"
  for kind in map copy qpdf; do row "$kind" "$work/$kind" "$work/cat"; done
  echo "  ratios to qpdf"
  for kind in map copy; do row "$kind" "$work/$kind" "$work/qpdf"; done
  rm -f "$work/out.pdf"
  echo "  $("$driver" --timing "$pdf" "$work/out.pdf" | tail -n 1)"
}

echo "cores: $(nproc)"
"$build/make-fixture" "${big[@]}" "$work/big.pdf"
bench_file "${big[*]}" "$work/big.pdf" "$runs"
rm -f "$work/big.pdf"
"$build/make-fixture" outline "$many" "$work/plain.pdf"
qpdf --object-streams=generate "$work/plain.pdf" "$work/many.pdf"
rm -f "$work/plain.pdf"
bench_file "$many bookmarks in object streams" "$work/many.pdf" $(( runs > 1 ? 3 : 1 ))
echo "map: unchanged bytes written from the mapping; copy: with copy_file_range"
