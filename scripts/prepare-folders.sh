#!/usr/bin/env bash
# Prepares the program folder (fonts, registry file) and the demo data folder
# inside the build folder.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
program="$build/program"
data="$build/data"
mkdir -p "$program/lib/mapnik/fonts" "$data"
# The renderer's fonts: DejaVu from Debian.
for f in /usr/share/fonts/truetype/dejavu/*.ttf; do
  [ -e "$f" ] && ln -sf "$f" "$program/lib/mapnik/fonts/"
done
# The registry stand-in names the data folder.
if [ ! -f "$program/registry.ini" ]; then
  cat > "$program/registry.ini" <<REG
[SOFTWARE\\Quennark\\Tervisol\\DataBase]
DATABASEDIR=$data/
REG
fi
