#!/usr/bin/env bash
# Times number-bookmarks beside `cat FILE > OUT` on generated files, in one run
# on this machine: the median over several runs of wall time and peak
# resident memory, and their ratios. Nothing is asserted. Each file is timed on
# every core, then again on four (taskset -c 0-3), each row with the cores it had.
#   bench/run.sh           the full files (512 MiB; 1,000,000 and 100,000 bookmarks)
#   bench/run.sh --small   small files, to check that the script works
# NB_TOOL=PATH times another build of the tool (an older one, say) on the same files.
# NB_BEFORE=PATH times that build too, in turn with the tool, in a row "before" of each file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=5
files=("streams 512 10000" "outline 1000000" "outline 100000")
if [ "${1:-}" = "--small" ]; then
  runs=1
  files=("streams 8 1000" "outline 20000" "outline 2000")
fi
build=$root/build-bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j4 --target number-bookmarks make-fixture >/dev/null
tool=${NB_TOOL:-$build/number-bookmarks}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "SECONDS KIB" for one run of the command in $@, stdin from $answers,
# on the cores that ${cores[@]} (a taskset command, or nothing) leaves it.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "${cores[@]}" "$@" < "$answers" > /dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(cat "$work/rss")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One row: the median time and memory of the runs in $2 beside cat's.
row() {
  local name=$1 file=$2 size=$3
  awk -v name="$name" -v size="$size" -v cores="$4" \
      -v tu="$(cut -d' ' -f1 "$file" | median)" -v tk="$(cut -d' ' -f2 "$file" | median)" \
      -v cu="$(cut -d' ' -f1 "$work/cat" | median)" -v ck="$(cut -d' ' -f2 "$work/cat" | median)" \
    'BEGIN { printf "%-29s %5s %10.1f %11.3f %10.1f %9.3f %10.1f %9.2f %8.2f\n", name, cores,
             size / 1048576, tu / 1e6, tk / 1024, cu / 1e6, ck / 1024, tu / cu, tk * 1024 / size }'
}

# Times the tool (and the build before, if one is given) beside cat, in turn.
bench_on_cores() {
  local label=$1 size=$2 count
  count=$("${cores[@]}" nproc)
  : > "$work/tool"; : > "$work/before"; : > "$work/cat"
  for _ in $(seq "$runs"); do
    rm -f "$work/doc.num.pdf"
    (cd "$work" && measure "$tool") >> "$work/tool"
    if [ -n "${NB_BEFORE:-}" ]; then
      rm -f "$work/doc.num.pdf"
      (cd "$work" && measure "$NB_BEFORE") >> "$work/before"
    fi
    rm -f "$work/copy.pdf"
    measure sh -c "cat '$pdf' > '$work/copy.pdf'" >> "$work/cat"
  done
  [ -z "${NB_BEFORE:-}" ] || row "$label (before)" "$work/before" "$size" "$count"
  row "$label" "$work/tool" "$size" "$count"
}

echo "runs per figure: $runs"
printf '%-29s %5s %10s %11s %10s %9s %10s %9s %8s\n' file cores size_MiB tool_s tool_MiB cat_s cat_MiB time_x mem_x
for file_args in "${files[@]}"; do
  set -- $file_args
  pdf=$work/doc.pdf
  "$build/make-fixture" "$@" "$pdf"
  answers=$work/answers
  printf 'doc.pdf\nn\n0\n0\n' > "$answers"
  cat "$pdf" > /dev/null  # into the page cache
  size=$(stat -c %s "$pdf")
  cores=()
  bench_on_cores "$file_args" "$size"
  cores=(taskset -c 0-3)
  bench_on_cores "$file_args" "$size"
done
echo "time_x: tool time / cat time; mem_x: tool peak memory / file size"
