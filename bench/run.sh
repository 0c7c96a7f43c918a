#!/usr/bin/env bash
# Times number-bookmarks beside `cat FILE > OUT` on generated files, in one run
# on this machine: the median over several runs of wall time and peak
# resident memory, and their ratios. Nothing is asserted.
#   bench/run.sh           the full files (512 MiB; 1,000,000 and 100,000 bookmarks)
#   bench/run.sh --small   small files, to check that the script works
# NB_TOOL=PATH times another build of the tool (an older one, say) on the same files.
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

# Prints "SECONDS KIB" for one run of the command in $@, stdin from $answers.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "$@" < "$answers" > /dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(cat "$work/rss")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "cores: $(nproc); runs per figure: $runs"
printf '%-22s %10s %11s %10s %9s %10s %9s %8s\n' file size_MiB tool_s tool_MiB cat_s cat_MiB time_x mem_x
for file_args in "${files[@]}"; do
  set -- $file_args
  pdf=$work/doc.pdf
  "$build/make-fixture" "$@" "$pdf"
  answers=$work/answers
  printf 'doc.pdf\nn\n0\n0\n' > "$answers"
  cat "$pdf" > /dev/null  # into the page cache
  : > "$work/tool"; : > "$work/cat"
  for _ in $(seq "$runs"); do
    rm -f "$work/doc.num.pdf"
    (cd "$work" && measure "$tool") >> "$work/tool"
    rm -f "$work/copy.pdf"
    measure sh -c "cat '$pdf' > '$work/copy.pdf'" >> "$work/cat"
  done
  size=$(stat -c %s "$pdf")
  tool_us=$(cut -d' ' -f1 "$work/tool" | median); tool_kib=$(cut -d' ' -f2 "$work/tool" | median)
  cat_us=$(cut -d' ' -f1 "$work/cat" | median); cat_kib=$(cut -d' ' -f2 "$work/cat" | median)
  awk -v name="$file_args" -v size="$size" -v tu="$tool_us" -v tk="$tool_kib" -v cu="$cat_us" -v ck="$cat_kib" \
    'BEGIN { printf "%-22s %10.1f %11.3f %10.1f %9.3f %10.1f %9.2f %8.2f\n", name, size / 1048576,
             tu / 1e6, tk / 1024, cu / 1e6, ck / 1024, tu / cu, tk * 1024 / size }'
done
echo "time_x: tool time / cat time; mem_x: tool peak memory / file size"
