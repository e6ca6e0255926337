#!/usr/bin/env bash
# The tests under the sanitizers, each mode in its own build folder:
#   scripts/sanitize.sh [address] [ctest arguments...]
#       the whole suite under the address and undefined-behaviour sanitizers
#       (build-asan);
#   scripts/sanitize.sh thread [ctest arguments...]
#       the render, scheduler, export, editor and start-screen tests under
#       the thread sanitizer (build-tsan).
# Any report fails its test. Only what the tests run is built: the test
# programs, the tools and programs they start, not the benchmarks or the
# libFuzzer builds. TERVISOL_JOBS sets the parallel jobs (default: the cores),
# TERVISOL_SANITIZE_BUILD another build folder.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
mode=address
extra=()
case "${1:-}" in
  address | thread) mode="$1"; shift ;;
esac
jobs="${TERVISOL_JOBS:-$(nproc)}"
bash "$top/scripts/install-packages.sh"
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1

# -O1 as the sanitizers' own advice: their instrumented template code compiles
# much faster than at -O2 and still runs at a usable speed. lld links the
# many test programs in a fraction of the time of the default linker. The
# libraries' own asserts stay off (NDEBUG); TV_CHECK_INVARIANTS turns on the
# expensive checks of the render pipeline (render/pipeline/invariants.h).
linker=""
if command -v ld.lld > /dev/null; then linker="-fuse-ld=lld"
elif command -v ld.gold > /dev/null; then linker="-fuse-ld=gold"; fi
if [ "$mode" = address ]; then
  build="${TERVISOL_SANITIZE_BUILD:-$top/build-asan}"
  sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
  # The test programs run at build time too (test discovery), so the options
  # hold from here on. The program checks every allocation, and tests ask for
  # impossible ones on purpose: malloc answers null instead of ending the run.
  export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:${ASAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$top/tests/sanitizer/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
else
  build="${TERVISOL_SANITIZE_BUILD:-$top/build-tsan}"
  sanitizers="-fsanitize=thread"
  export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:allocator_may_return_null=1:suppressions=$top/tests/sanitizer/tsan.supp:${TSAN_OPTIONS:-}"
  # Each test program on one core (see tests/sanitizer/one_core.sh), and
  # OpenMP teams of one thread.
  export OMP_NUM_THREADS=1
  extra=(-DCMAKE_CROSSCOMPILING_EMULATOR="$top/tests/sanitizer/one_core.sh")
fi
flags="$sanitizers -fno-omit-frame-pointer"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
  -DCMAKE_C_FLAGS_SANITIZE="-O1 -g1 -DNDEBUG -DTV_CHECK_INVARIANTS" \
  -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1 -DNDEBUG -DTV_CHECK_INVARIANTS" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers $linker" \
  -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers $linker" \
  -DTERVISOL_BUILD_BENCH=OFF -DTERVISOL_FUZZ=OFF "${extra[@]}" ${TERVISOL_CMAKE_ARGS:-} > /dev/null

# The programs the folder preparation and the tests start.
tools=(tervisol tervisol-databuilder tervisol-fontrename tervisol-placelist
       tervisol-regiontable skinsheet startpictures skin_sheets)
# A thread-sanitized program needs the low addresses that address-space
# randomisation can take: it runs without it.
run=()
if [ "$mode" = thread ]; then
  run=(setarch "$(uname -m)" -R)
  targets=("${tools[@]}")
  while IFS= read -r t; do targets+=("$t"); done < <(
    ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_.+-]*\): phony$/\1/p' |
      grep -E '^(render_.*_test(_base_edition)?|editor_.*_test|app_start_screen_test|app_export_wiring_test)$')
  "${run[@]}" cmake --build "$build" -j "$jobs" --target "${targets[@]}"
  # Test programs not built for this mode show up as *_NOT_BUILT; the fuzz
  # harness runs belong to the address mode. The end-to-end program tests
  # drive the whole program, thread-sanitized on one core, through waits of
  # a minute per step, which it does not meet there; they run in the
  # address mode (their fixtures are named <what>OnXvfb).
  select=(-E '(_NOT_BUILT|^fuzz_|^[A-Za-z]*OnXvfb\.)')
else
  "${run[@]}" cmake --build "$build" -j "$jobs"
  select=()
fi
bash "$top/scripts/prepare-folders.sh" "$build"
cd "$build"
"${run[@]}" ctest --output-on-failure -j "$jobs" --timeout 1200 "${select[@]}" "$@"
