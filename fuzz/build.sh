#!/usr/bin/env bash
# Builds the fuzz targets: fuzz/build.sh OUT_DIR [TARGET...]
# (targets: fuzz_job, the in-place job; fuzz_update, the update path; both by default).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../build-fuzz}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_job fuzz_update)
mkdir -p "$out/obj"
flags=(-O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I"$here/../src")
# clang 14 cannot take qpdf 11's headers in C++20 mode (a vector of an
# incomplete type), so what includes them is built as C++17.
qpdf_flags=(-std=c++17 -DPOINTERHOLDER_TRANSITION=4 "${flags[@]}")
objects=()
for source in $(find "$here/../src" -name '*.cpp' ! -name main.cpp | sort); do
  object="$out/obj/$(basename "${source%.cpp}").o"
  case "$source" in
    */src/update/*) clang++ "${qpdf_flags[@]}" -c "$source" -o "$object" ;;
    *) clang++ -std=c++20 "${flags[@]}" -c "$source" -o "$object" ;;
  esac
  objects+=("$object")
done
for target in "${targets[@]}"; do
  if [ "$target" = fuzz_update ]; then
    clang++ "${qpdf_flags[@]}" -c "$here/$target.cpp" -o "$out/obj/$target.o"
  else
    clang++ -std=c++20 "${flags[@]}" -c "$here/$target.cpp" -o "$out/obj/$target.o"
  fi
  clang++ "${flags[@]}" "${objects[@]}" "$out/obj/$target.o" -lqpdf -o "$out/$target"
  echo "$out/$target"
done
