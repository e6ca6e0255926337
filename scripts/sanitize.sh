#!/usr/bin/env bash
# The whole test suite under the address and undefined-behaviour sanitizers,
# in its own build folder (default build-asan). Any report fails its test.
# Usage: scripts/sanitize.sh [build-folder] [ctest arguments...]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build-asan}"
shift || true
bash "$top/scripts/install-packages.sh"
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
# The test programs run at build time too (test discovery), so the options
# hold from here on. The program checks every allocation, and tests ask for
# impossible ones on purpose: malloc answers null instead of ending the run.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$top/tests/sanitizer/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTERVISOL_BUILD_BENCH=OFF ${TERVISOL_CMAKE_ARGS:-}
cmake --build "$build" -j "${TERVISOL_JOBS:-$(nproc)}"
bash "$top/scripts/prepare-folders.sh" "$build"
cd "$build"
ctest --output-on-failure -j "${TERVISOL_JOBS:-$(nproc)}" --timeout 1200 "$@"
