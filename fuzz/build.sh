#!/usr/bin/env bash
# Builds the fuzz target: fuzz/build.sh OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../build-fuzz}
mkdir -p "$out"
sources=$(find "$here/../src" -name '*.cpp' ! -name main.cpp)
version=$(sed -n 's/^project(number_bookmarks VERSION \([0-9.]*\).*/\1/p' "$here/../CMakeLists.txt")
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -DNB_VERSION="\"$version\"" -I"$here/../src" $sources "$here/fuzz_job.cpp" $(pkg-config --cflags --libs re2) -o "$out/fuzz_job"
echo "$out/fuzz_job"
