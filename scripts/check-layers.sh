#!/usr/bin/env bash
# Keeps the include direction of the program's folders: each folder includes
# only the folders to its left,
#   platform <- core <- stylewriter <- render <- toolkit <- requesters, places, editor <- app
# and updater and tools include only platform and core. Lists every include
# line that breaks it and fails. Tests and benchmarks may include anything.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

# Rank of each layer folder; folders of one rank do not include each other.
declare -A rank=([platform]=0 [core]=1 [stylewriter]=2 [render]=3 [toolkit]=4
                 [requesters]=5 [places]=5 [editor]=5 [app]=6 [updater]=2 [tools]=2)
# What a folder may include besides itself: the folders of lower rank, and for
# updater and tools only platform and core.
allowed() {
  local from=$1 to=$2
  [[ $from == "$to" ]] && return 0
  [[ -z ${rank[$to]+x} ]] && return 0  # not one of ours (a library, a local header)
  case $from in
    updater|tools) [[ $to == platform || $to == core ]] ;;
    *) [[ $to != updater && $to != tools ]] && (( rank[$to] < rank[$from] )) ;;
  esac
}

bad=0
for folder in "${!rank[@]}"; do
  [[ -d $folder ]] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^/">]+)\/.*/\1/' <<<"$text")
    [[ $target == "$text" ]] && continue  # no folder in the path
    if ! allowed "$folder" "$target"; then
      echo "$file:$line: $text"
      bad=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^/">]+/' "$folder" \
             --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' --include='*.cc' || true)
done

if (( bad )); then
  echo "check-layers: the includes above run against the layer order" >&2
  exit 1
fi
echo "check-layers: every include runs with the layer order"
