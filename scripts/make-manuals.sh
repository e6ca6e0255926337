#!/usr/bin/env bash
# Builds the user manuals Tervisol_GE/EN/FR/IT.pdf into the program folder
# from their sources in manual/ with groff's PDF output; a manual newer than
# its source is left alone.
# Usage: scripts/make-manuals.sh program-folder
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:?program folder}"
if ! command -v groff >/dev/null || ! groff -Tpdf -v >/dev/null 2>&1; then
  echo "make-manuals: groff with PDF output is not installed (package groff): no manuals" >&2
  exit 0
fi
for language in GE EN FR IT; do
  source="$top/manual/Tervisol_$language.ms"
  target="$program/Tervisol_$language.pdf"
  [ -f "$target" ] && [ "$target" -nt "$source" ] && continue
  # Written beside the target and renamed, so a failed run leaves no half file.
  groff -k -ms -Tpdf "$source" > "$target.part"
  mv -f "$target.part" "$target"
done
