#!/usr/bin/env bash
# Checks the include direction of the folders, then sets up and runs every
# test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/check-layers.sh"
bash "$top/scripts/setup.sh" "$top/build"
cd "$top/build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
