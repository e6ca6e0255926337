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
# Every font set of the map definitions falls back to "unifont Medium".
# Debian's GNU Unifont (fonts-unifont) names itself "Unifont Regular", so the
# fonts folder gets a copy renamed by our own tool.
unifont=/usr/share/fonts/opentype/unifont/unifont.otf
fontrename="$build/tools/tervisol-fontrename"
if [ ! -r "$unifont" ] || [ ! -x "$fontrename" ]; then
  echo "prepare-folders: cannot make the fallback face: needs $unifont (fonts-unifont) and a built $fontrename" >&2
  exit 1
fi
"$fontrename" "$unifont" "$program/lib/mapnik/fonts/unifont-medium.otf" unifont Medium
# The registry stand-in names the data folder.
if [ ! -f "$program/registry.ini" ]; then
  cat > "$program/registry.ini" <<REG
[SOFTWARE\\Quennark\\Tervisol\\DataBase]
DATABASEDIR=$data/
REG
fi
# The interface skin: both theme sheets, drawn by the generator the build made.
if [ -x "$build/bin/skinsheet" ]; then "$build/bin/skinsheet" "$program"; fi
