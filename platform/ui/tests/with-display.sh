#!/bin/sh
# Runs a command with a private Xvfb as its display, so the web view's
# engine can draw on a machine without one. The server listens on a local
# socket only and is stopped when the command ends. Exits 97 when Xvfb
# cannot be started.
set -eu

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zd-display.XXXXXX")
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$tmp/display" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$tmp"' EXIT INT TERM

# Until the server names its display or ends; a loaded machine may take
# many seconds, and only a server that hangs alive reaches the two minutes.
tries=0
until [ -s "$tmp/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -ge 2400 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "with-display: Xvfb could not be started" >&2
        exit 97
    fi
    sleep 0.05
done
# Under the sanitizers, what the web engine does inside itself is not
# reported as ours, and a report carries its stack.
: "${UBSAN_OPTIONS=suppressions=$(dirname "$0")/engine-ubsan.supp:print_stacktrace=1}"
export UBSAN_OPTIONS
DISPLAY=":$(head -n 1 "$tmp/display")"
export DISPLAY
unset WAYLAND_DISPLAY
status=0
"$@" || status=$?
exit $status
