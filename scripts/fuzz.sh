#!/usr/bin/env bash
# Builds the fuzzing harnesses of the file readers with clang's libFuzzer and
# the address and undefined-behaviour sanitizers (into build-fuzz) and runs
# each for a while. Inputs that crash are kept as build-fuzz/crashes/<name>-*;
# what the fuzzers learn stays in build-fuzz/corpus/<name>.
# Usage: scripts/fuzz.sh [seconds-per-harness] [harness...]
#   (default 60 seconds, every harness; names as in tests/fuzz/seeds/)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${TERVISOL_FUZZ_BUILD:-$top/build-fuzz}"
seconds="${1:-60}"
shift || true
bash "$top/scripts/install-packages.sh"
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DTERVISOL_FUZZ=ON -DTERVISOL_BUILD_BENCH=OFF ${TERVISOL_CMAKE_ARGS:-} > /dev/null
cmake --build "$build" -j "${TERVISOL_JOBS:-$(nproc)}" --target fuzzers

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for d in "$top"/tests/fuzz/seeds/*/; do names+=("$(basename "$d")"); done
fi
# Leaks of the libraries we call (fontconfig, GDAL) are not ours to find here.
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"
mkdir -p "$build/crashes"
failed=()
for name in "${names[@]}"; do
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "== fuzz_$name: $seconds s"
  dict=()
  [ -f "$top/tests/fuzz/dicts/$name.dict" ] && dict=(-dict="$top/tests/fuzz/dicts/$name.dict")
  if ! "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 "${dict[@]}" \
      -print_final_stats=0 -artifact_prefix="$build/crashes/$name-" \
      "$corpus" "$top/tests/fuzz/seeds/$name" > "$build/fuzz_$name.log" 2>&1; then
    failed+=("$name")
    tail -40 "$build/fuzz_$name.log"
  else
    tail -1 "$build/fuzz_$name.log"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "crashes in: ${failed[*]} (inputs in $build/crashes)"
  exit 1
fi
echo "no crashes"
