#!/bin/sh
# Runs a command with a private Xvfb as its display, so the web view's
# engine can draw on a machine without one. The server listens on a local
# socket only and is stopped when the command ends. Exits 97 when Xvfb
# cannot be started.
set -eu

# The display is a number of our own, held by Xvfb's lock file: a server
# takes a number only when no live server holds its lock, and lets the lock
# go only after its sockets are closed. (A server that picks its own number
# with -displayfd takes no lock, so it could take the number of a server
# still closing down beside it, and lose its socket file to that server's
# last step; the web engine's sandboxed page processes reach a display only
# through that file.) Numbers start from this process's id, so tests run
# side by side seldom try the same one.
server=
trap 'if [ -n "$server" ]; then kill $server 2>/dev/null; wait $server 2>/dev/null; fi' EXIT INT TERM
number=$(( $$ % 900 + 100 ))
tries=0
while [ -z "$server" ]; do
    Xvfb ":$number" -nolisten tcp -noreset -screen 0 1280x1024x24 >/dev/null 2>&1 &
    server=$!
    # Until the server holds the number's lock and answers, or ends because
    # another holds it; a loaded machine may take many seconds, and only a
    # server that hangs alive reaches the two minutes.
    waited=0
    until [ "$(cat "/tmp/.X$number-lock" 2>/dev/null | tr -d ' \n')" = "$server" ] &&
          DISPLAY=":$number" xdotool getmouselocation >/dev/null 2>&1; do
        if ! kill -0 "$server" 2>/dev/null; then
            wait "$server" 2>/dev/null || :
            server=
            break
        fi
        waited=$((waited + 1))
        if [ "$waited" -ge 2400 ]; then
            echo "with-display: Xvfb could not be started" >&2
            exit 97
        fi
        sleep 0.05
    done
    if [ -z "$server" ]; then
        tries=$((tries + 1))
        if [ "$tries" -ge 100 ]; then
            echo "with-display: no free display for Xvfb" >&2
            exit 97
        fi
        number=$(( (number - 100 + 1) % 900 + 100 ))
    fi
done
# Under the sanitizers, what the web engine does inside itself is not
# reported as ours, and a report carries its stack.
: "${UBSAN_OPTIONS=suppressions=$(dirname "$0")/engine-ubsan.supp:print_stacktrace=1}"
export UBSAN_OPTIONS
DISPLAY=":$number"
export DISPLAY
unset WAYLAND_DISPLAY
status=0
"$@" || status=$?
exit $status
