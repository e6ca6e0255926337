#!/usr/bin/env bash
# Sets up and runs every test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/setup.sh" "$top/build"
cd "$top/build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
