#!/usr/bin/env bash
# Writes the registry stand-in PROGRAM/registry.ini of an installation: every
# key the program and the updater read.
#   scripts/write-registry.sh PROGRAM_FOLDER DATA_FOLDER
# The data folder's key (DATABASEDIR) is read by the program and the
# updater; the installation's key holds INSTALLDIR and VERSION, both read by
# the updater, which stops with "VERSION error" without the latter. VERSION is
# "1400": release 14, its characters 3 and 4 counting the updates applied. An
# installation that was updated keeps its VERSION, so that the updater still
# asks before updating it again. The satellite folder (MapDir) is written only
# when the data folder holds the satellite database.
# The file is written anew through a temporary file renamed over it.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAM_FOLDER DATA_FOLDER" >&2
  exit 2
fi
program="${1%/}"
data="${2%/}"
registry="$program/registry.ini"
version=1400
if [ -f "$registry" ]; then
  # The VERSION value of the installation's section, as the updater wrote it.
  kept="$(awk -F= '
    /^[ \t]*\[/ { section = tolower($0); gsub(/[ \t\r]/, "", section); next }
    section == "[software\\quennark\\tervisol\\14.0]" {
      name = tolower($1); gsub(/[ \t]/, "", name)
      if (name == "version") { value = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t\r]+$/, "", value); found = value }
    }
    END { print found }' "$registry")"
  if [ -n "$kept" ]; then version="$kept"; fi
fi
tmp="$(mktemp "$program/.registry.ini.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
cat > "$tmp" <<REG
[SOFTWARE\\Quennark\\Tervisol\\DataBase]
DATABASEDIR=$data/

[SOFTWARE\\Quennark\\Tervisol\\14.0]
INSTALLDIR=$program/
VERSION=$version
REG
if [ -f "$data/satellite/Brillwent2.mbtiles" ]; then
  cat >> "$tmp" <<REG

[SOFTWARE\\Quennark\\Orlanthe\\Dowlemere\\Brillwent2]
MapDir=$data/satellite/
REG
fi
chmod 644 "$tmp"
mv -f "$tmp" "$registry"
trap - EXIT
