#!/usr/bin/env bash
# Runs a test program on one core of those it may use, picked by its process
# id so that parallel test programs spread over the cores. Used by
# scripts/sanitize.sh thread: oneTBB and OpenMP then size their pools to one
# thread and run their loops on the calling thread. Neither library is built
# for the thread sanitizer, which cannot see their synchronisation and would
# report every parallel loop; races between our own threads (render workers,
# tile thread, start screen) are found on one core as well as on many.
cores=($(taskset -pc $$ | sed 's/.*: //' | tr ',' ' ' | while read -r -a parts; do
  for p in "${parts[@]}"; do
    if [[ $p == *-* ]]; then seq "${p%-*}" "${p#*-}"; else echo "$p"; fi
  done
done))
exec taskset -c "${cores[$(($$ % ${#cores[@]}))]}" "$@"
