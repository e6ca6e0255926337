#!/usr/bin/env bash
# Sets up and runs the program on the demo data.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/setup.sh" "$top/build"
exec "$top/build/program/Tervisol"
