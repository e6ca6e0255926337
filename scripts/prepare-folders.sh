#!/usr/bin/env bash
# Prepares the program folder (fonts, registry file) and the demo data folder
# inside the build folder.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
mkdir -p "$build" && build="$(cd "$build" && pwd)"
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
# The place list of the place search, from the GeoNames table of the shared
# data when it is there (without it the program runs without a place list).
# Each place's region comes from the GeoNames division list beside it, the
# list the committed region table was generated from (tools/regiontable).
cities="$top/../shared/data/world/cities1000.tsv"
placelist="$build/tools/tervisol-placelist"
if [ -f "$cities" ] && [ -x "$placelist" ]; then
  for name in popdata_sort_mrd.txt popdata_sort_apx.txt; do
    if [ ! "$program/$name" -nt "$cities" ] || [ "$placelist" -nt "$program/$name" ]; then
      "$placelist" "$cities" "$program/$name"
    fi
  done
fi
# The interface skin: both theme sheets, drawn by the generator the build made.
if [ -x "$build/bin/skinsheet" ]; then "$build/bin/skinsheet" "$program"; fi
# A German locale for the tests that check numbers ignore the locale, made
# once into the build folder (the system need not have it generated).
locales="$build/test-locales"
if [ ! -d "$locales/de_DE.UTF-8" ] && command -v localedef >/dev/null && [ -d /usr/share/i18n/locales ]; then
  rm -rf "$locales.tmp" && mkdir -p "$locales.tmp"
  if localedef -i de_DE -f UTF-8 "$locales.tmp/de_DE.UTF-8" >/dev/null 2>&1; then
    mkdir -p "$locales" && mv "$locales.tmp/de_DE.UTF-8" "$locales/"
  fi
  rm -rf "$locales.tmp"
fi
# The start screen pictures, one per interface language.
if [ -x "$build/bin/startpictures" ]; then "$build/bin/startpictures" "$program"; fi
# The user manuals the help command opens, one per interface language.
bash "$top/scripts/make-manuals.sh" "$program"
# The demo data folder, built by our data builder from the demo extract of a
# fictional town; skipped while it is newer than the extract and the builder.
# It is built beside build/data under a temporary name and renamed at the end.
# The world and ocean shapes come from ../shared/data/world when it is there,
# else from the npm package world-atlas 2.0.2 (Natural Earth, public domain).
databuilder="$build/tools/tervisol-databuilder"
demo="$top/tools/databuilder/demo/wendelstadt.osm"
stamp="$data/databuilder.txt"
if [ ! -x "$databuilder" ]; then
  echo "prepare-folders: the data builder $databuilder is not built" >&2
  exit 1
fi
# Also rebuilt when marble-qt-data was installed after the folder was made.
marble_picture=/usr/share/marble/data/maps/earth/bluemarble/bluemarble.jpg
if [ ! -f "$stamp" ] || [ "$demo" -nt "$stamp" ] || [ "$databuilder" -nt "$stamp" ] ||
   { [ -f "$marble_picture" ] && [ ! -f "$data/bluemarble/bluemarble_wgs84.mbtiles" ]; }; then
  shared_world="$top/../shared/data/world"
  if [ -f "$shared_world/world.shp" ] && [ -f "$shared_world/admin_lowpolygon.sqlite" ]; then
    world_args=(--world "$shared_world")
  else
    atlas="$build/world-atlas"
    if [ ! -f "$atlas/package/land-50m.json" ]; then
      if ! command -v npm >/dev/null; then
        SUDO=""
        [ "$(id -u)" -ne 0 ] && SUDO="sudo"
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends npm || true
      fi
      rm -rf "$atlas.tmp" && mkdir -p "$atlas.tmp"
      if (cd "$atlas.tmp" && npm pack --silent world-atlas@2.0.2 >/dev/null && tar xzf world-atlas-2.0.2.tgz); then
        rm -rf "$atlas" && mv "$atlas.tmp" "$atlas"
      else
        rm -rf "$atlas.tmp"
      fi
    fi
    world_args=()
    if [ -f "$atlas/package/land-50m.json" ]; then
      world_args=(--world-topojson "$atlas/package")
    else
      echo "prepare-folders: no world shapes (neither ../shared/data/world nor world-atlas from npm):" \
           "the demo data folder gets no land, ocean or background rasters" >&2
    fi
  fi
  # The background pictures (satellite, ocean, relief) come from marble-qt-data;
  # they are made once into build/backgrounds and linked into the folder.
  "$databuilder" build --input "$demo" --output "$data" ${world_args[@]+"${world_args[@]}"} \
    --background-cache "$build/backgrounds"
fi
# The registry stand-in: the data folder and the installation's keys.
bash "$top/scripts/write-registry.sh" "$program" "$data"
# The program folder's data files: the region coverage grid computed from the
# data folder, and the noise table.
if [ ! -f "$program/sqliteArea.bin" ] || [ "$stamp" -nt "$program/sqliteArea.bin" ]; then
  "$databuilder" grid "$data" "$program/sqliteArea.bin"
fi
if [ ! -f "$program/perlinnoise.bin" ] || [ "$databuilder" -nt "$program/perlinnoise.bin" ]; then
  "$databuilder" noise "$program/perlinnoise.bin"
fi
# The shipped colour schemes with previews of the demo town, written by our
# scheme tool through the program's preset writer; skipped while newer than
# the tool and the data folder.
schemes="$build/bin/tervisol-schemes"
if [ -x "$schemes" ]; then
  last="$program/presets/Topographic.prs"
  if [ ! -f "$last" ] || [ "$schemes" -nt "$last" ] || [ "$stamp" -nt "$last" ]; then
    # Its render workers write their definitions into a folder of this
    # process's own. A failed scheme fails the set-up.
    "$schemes" "$program" 2> >(grep -v "^Mapnik LOG>" >&2) ||
      { echo "prepare-folders: the colour schemes were not made" >&2; exit 1; }
  fi
fi
