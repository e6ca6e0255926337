#!/usr/bin/env bash
# Checks the include direction of the folders, then sets up and runs every
# test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/check-layers.sh"
bash "$top/scripts/setup.sh" "$top/build"
cd "$top/build"
# The benchmarks are left out of the default build; they are compiled here
# so that a change that breaks one is seen (they run only by hand).
if cmake --build . --target help | grep -q '^bench: '; then
  cmake --build . --target bench -j "$(nproc)"
fi
# A hung test fails after 20 minutes; the longest (every class at four
# scales) takes about 35 s alone and near 10 minutes on a machine kept busy.
ctest --output-on-failure -j "$(nproc)" --timeout 1200
