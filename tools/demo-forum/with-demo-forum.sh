#!/usr/bin/env bash
# Runs a command while the demo forum serves on a free loopback port.
#
#   with-demo-forum.sh SERVER [SERVER OPTIONS...] -- COMMAND [ARGS...]
#
# SERVER is the zendrel-demo-forum executable. The command sees
# ZENDREL_DEMO_FORUM_URL (the forum's address) and ZENDREL_CENTRAL_URL (the
# central service's base address); the forum stops when the command ends,
# and the command's exit status is the script's.
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: $0 SERVER [OPTIONS...] -- COMMAND [ARGS...]" >&2; exit 2; }
server=$1
shift
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
[ $# -ge 2 ] || { echo "$0: missing -- COMMAND" >&2; exit 2; }
shift

out=$(mktemp)
"$server" --port 0 "${options[@]}" >"$out" &
pid=$!
cleanup() {
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$out"
}
trap cleanup EXIT

# Until the forum names its port or ends; a loaded machine may take many
# seconds, and only a forum that hangs alive reaches the two minutes.
port=""
for _ in $(seq 1 2400); do
  port=$(sed -n 's/^zendrel-demo-forum listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$out")
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "$0: the demo forum did not start" >&2; exit 1; }
  sleep 0.05
done
[ -n "$port" ] || { echo "$0: the demo forum did not report its port" >&2; exit 1; }

export ZENDREL_DEMO_FORUM_URL="http://127.0.0.1:$port"
export ZENDREL_CENTRAL_URL="http://127.0.0.1:$port/central"
status=0
"$@" || status=$?
exit "$status"
