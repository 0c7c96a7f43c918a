#!/usr/bin/env bash
# Compares the ways of copying a file's unchanged spans (see span_copy.cpp)
# on the benchmark's 512 MiB file: the median wall time of each over several
# runs, the methods taking turns, and its ratio to a read(2)/write(2) copy as
# cat makes it.
#   bench/span-copy.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-9}
build=$root/build-bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j4 --target make-fixture >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 -o "$work/span-copy" "$root/bench/span_copy.cpp"
"$build/make-fixture" streams 512 10000 "$work/doc.pdf"
cat "$work/doc.pdf" > /dev/null  # into the page cache
methods="write_from_mapped_pages write_from_unmapped_pages copy_file_range read_write_buffer"
for _ in $(seq "$runs"); do
  # A new output file each time, as the tool writes one, never one truncated.
  for method in $methods; do
    "$work/span-copy" "$work/doc.pdf" "$work/out-$method.pdf" "$method"
    rm -f "$work/out-$method.pdf"
  done
done > "$work/times"
for method in $methods; do
  grep "^$method " "$work/times" | cut -d' ' -f2 | sort -n | awk -v m="$method" '{ v[NR] = $1 } END { print m, v[int((NR + 1) / 2)] }'
done | awk '{ t[$1] = $2; order[NR] = $1 } END {
  for (i = 1; i <= NR; i++) printf "%-26s %8.4f s  %5.2f x buffered copy\n", order[i], t[order[i]], t[order[i]] / t["read_write_buffer"] }'
