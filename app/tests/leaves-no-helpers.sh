#!/usr/bin/env bash
# With no session bus named but a display to launch one through, what the
# program starts to have a bus (the bus, the keyring daemon the bus starts)
# ends with the program: after SIGINT no process of the run is left.
set -u
program=$1
source "$(dirname "$0")/private-home.sh" helpers
source "$(dirname "$0")/waiting.sh"

env -u DBUS_SESSION_BUS_ADDRESS -u GNOME_KEYRING_CONTROL HOME="$home" XDG_RUNTIME_DIR="$home/run" \
    XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    ZENDREL_FRONTEND=headless ZENDREL_HOME="$home/zendrel" ZENDREL_LOG=debug ZD_TEST_RUN="$mark" \
    "$program" --no-demo-forum 2>"$home/log" &
pid=$!

# Launched, and some helper of the run is up besides the program.
helped() { grep -q launched "$home/log" && [ "$(of_this_run | grep -cvx "$pid")" -gt 0 ]; }
wait_until "$pid" helped
helpers=$(of_this_run | grep -vx "$pid")
if [ -z "$helpers" ]; then
    echo "the run started no helper, so this test shows nothing"
    cat "$home/log"
    exit 1
fi
echo "helpers of the run:"
for helper in $helpers; do tr '\0' ' ' <"/proc/$helper/cmdline" 2>/dev/null; echo; done

kill -s INT "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status after SIGINT"; cat "$home/log"; exit 1; }

# Helpers told to stop may take a moment to go.
settle of_this_run
left=$(of_this_run)
if [ -n "$left" ]; then
    echo "left running after the program ended:"
    for helper in $left; do tr '\0' ' ' <"/proc/$helper/cmdline" 2>/dev/null; echo; done
    exit 1
fi
