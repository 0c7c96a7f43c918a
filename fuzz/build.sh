#!/usr/bin/env bash
# Builds the fuzz targets with CMake and clang++: fuzz/build.sh OUT_DIR [CMAKE_ARG...]
# (extra arguments go to cmake, e.g. -DNB_WERROR=ON). Prints the targets' paths:
# fuzz_job, the in-place job, fuzz_update, the update path's general reader,
# fuzz_lean, the lean path against it, and fuzz_printed, the printed numbers'
# stages on pages of words.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../build-fuzz}
shift || true
cmake -S "$here/.." -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DNB_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$out" -j4 --target fuzz_job fuzz_update fuzz_lean fuzz_printed >/dev/null
echo "$out/fuzz_job"
echo "$out/fuzz_update"
echo "$out/fuzz_lean"
echo "$out/fuzz_printed"
