#!/usr/bin/env bash
# Builds the whole project (program, tools, tests, benchmarks) with clang++
# into build-clang, to keep the code free of what only GCC accepts.
# Usage: scripts/build-clang.sh [build-folder]   (default: build-clang)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build-clang}"
bash "$top/scripts/install-packages.sh"
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 ${TERVISOL_CMAKE_ARGS:-}
cmake --build "$build" -j "${TERVISOL_JOBS:-$(nproc)}"
