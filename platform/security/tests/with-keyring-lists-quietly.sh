#!/bin/sh
# Listing tests through the keyring wrapper starts no session bus and says
# nothing of its own; running them still gets the bus and the daemon.
set -u
wrapper=$(dirname "$0")/with-keyring.sh
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

err=$(mktemp)
trap 'rm -f "$err"' EXIT
bus=$("$wrapper" sh -c 'echo "${DBUS_SESSION_BUS_ADDRESS:-none}"' listing --gtest_list_tests 2>"$err")
[ "$bus" = none ] || fail "listing ran on a bus: $bus"
[ -s "$err" ] && fail "listing wrote to stderr: $(cat "$err")"

daemon=$("$wrapper" sh -c 'echo "${ZD_KEYRING_DAEMON:-none}"' running 2>/dev/null)
[ "$daemon" != none ] || fail "a run got no keyring daemon"

exit $((failures > 0))
