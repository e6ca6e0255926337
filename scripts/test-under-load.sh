#!/usr/bin/env bash
# Runs the README's test command twice: once while the machine is kept busy
# at three times its core count (stress-ng, installed from Debian when
# missing), and once pinned to one core. Both must pass: a test that waits
# for a fixed time, or whose meaning depends on the core count, fails in
# one of them. Prints how long each run took; exits non-zero when either
# failed.
set -uo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cores=$(nproc)

if ! command -v stress-ng >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update >/dev/null
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends stress-ng >/dev/null ||
    { echo "could not install stress-ng" >&2; exit 2; }
fi

stress_pid=
stop_stress() {
  if [ -n "$stress_pid" ]; then
    kill "$stress_pid" 2>/dev/null
    wait "$stress_pid" 2>/dev/null
    stress_pid=
  fi
}
trap stop_stress EXIT INT TERM

run() {  # run LABEL COMMAND...: runs it, records its time and result
  local label=$1
  shift
  local start end rc
  start=$(date +%s)
  "$@"
  rc=$?
  end=$(date +%s)
  echo "== $label: exit $rc after $((end - start)) s"
  results+=("$label: exit $rc after $((end - start)) s")
  [ "$rc" -eq 0 ] || failed=1
}

results=()
failed=0
load=$((3 * cores))
echo "== busy: stress-ng --cpu $load while the tests run on $cores cores"
stress-ng --cpu "$load" --quiet &
stress_pid=$!
run "busy ($load CPU hogs on $cores cores)" bash "$top/scripts/test.sh"
stop_stress

first=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
echo "== pinned to core $first"
run "one core (taskset -c $first)" taskset -c "$first" bash "$top/scripts/test.sh"

echo
printf '%s\n' "${results[@]}"
exit "$failed"
