#!/usr/bin/env bash
# A hostile device against a real twinpix-server, on loopback only: starts two servers of its own
# in a temporary folder (one on the wall clock, one whose clock starts on a Monday morning), runs
# every attack as a named case and prints "PASS name" or "FAIL name: what happened" for each.
# Exits non-zero when any case fails. Everything it starts is stopped and the folder removed, also
# when a case or the script itself fails.
#   tests/server/attack/run.sh BUILD_DIR [CASE...]   (names: only those cases)
# With TWINPIX_TEST_POSTGRES_URL set (scripts/with-postgres), the first server keeps its tree in
# that database; the Monday server stays on SQLite.
set -euo pipefail

build=${1:?usage: run.sh BUILD_DIR [CASE...]}
shift
server="$build/apps/twinpix-server"
[ -x "$server" ] || { echo "run.sh: no $server (build the twinpix-server target)" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
[ -x "$py" ] || py=python3

dir=$(mktemp -d "${TMPDIR:-/tmp}/twinpix-attack.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do
    for _ in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# start NAME DB [ARGS...]: the server's pid and port in $dir/NAME.pid and $dir/NAME.port.
start() {
  local name=$1 db=$2
  shift 2
  mkdir -p "$dir/$name"
  "$server" --listen 127.0.0.1:0 --db "$db" --operator-token-file "$dir/$name/tok" "$@" \
    >"$dir/$name/out" 2>"$dir/$name/err" &
  local pid=$!
  pids+=("$pid")
  echo "$pid" >"$dir/$name.pid"
  for _ in $(seq 1 100); do
    if grep -q '^listening on' "$dir/$name/out" 2>/dev/null; then
      sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$dir/$name/out" | head -n 1 >"$dir/$name.port"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "run.sh: server $name did not start:" >&2
  cat "$dir/$name/err" >&2
  exit 2
}

main_db="sqlite:$dir/main/s.sqlite"
[ -n "${TWINPIX_TEST_POSTGRES_URL:-}" ] && main_db=$TWINPIX_TEST_POSTGRES_URL
# The per-address cap is set small enough that holding it is quick; the default budgets stay.
start main "$main_db" --set server.connections_per_address=64 --set server.header_timeout_s=10
start monday "sqlite:$dir/monday/s.sqlite" --now 2026-12-21T08:00:00Z

export ATTACK_DIR=$dir ATTACK_SERVER=$server
export ATTACK_MAIN_PORT=$(cat "$dir/main.port") ATTACK_MAIN_PID=$(cat "$dir/main.pid")
export ATTACK_MAIN_SQLITE=$([ "$main_db" = "sqlite:$dir/main/s.sqlite" ] && echo "$dir/main/s.sqlite" || true)
export ATTACK_MONDAY_PORT=$(cat "$dir/monday.port") ATTACK_MONDAY_PID=$(cat "$dir/monday.pid")
# In the background, so that a signal to this script stops the cases at once too.
timeout 600 "$py" "$here/attacks.py" "$@" &
cases=$!
pids=("$cases" "${pids[@]}")
rc=0
wait "$cases" || rc=$?
exit "$rc"
