#!/usr/bin/env bash
# Builds the fuzz target with CMake and clang++: fuzz/build.sh OUT_DIR
# (extra arguments go to cmake, e.g. -DNB_WERROR=ON). Prints the target's path.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../build-fuzz}
shift || true
cmake -S "$here/.." -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DNB_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$out" -j4 --target fuzz_job >/dev/null
echo "$out/fuzz_job"
