#!/usr/bin/env bash
# Sets everything up: packages, build, program folder, demo data folder.
# Usage: scripts/setup.sh [build-folder]   (default: build)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
bash "$top/scripts/install-packages.sh"
# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TERVISOL_CMAKE_ARGS:-}
jobs=$(nproc)
cmake --build "$build" -j "$jobs"
bash "$top/scripts/prepare-folders.sh" "$build"
