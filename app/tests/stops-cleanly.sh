#!/usr/bin/env bash
# The application starts (with the demo forum), says so, and exits with
# status 0 on SIGINT and on SIGTERM.
set -u
program=$1
source "$(dirname "$0")/waiting.sh"
for signal in INT TERM; do
    log=$(mktemp)
    config=$(mktemp -d)
    ZENDREL_LOG=debug ZENDREL_HOME=$config "$program" 2>"$log" &
    pid=$!
    wait_until "$pid" grep -q launched "$log" || { echo "no launch line"; cat "$log"; exit 1; }
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    cat "$log"
    rm -rf "$log" "$config"
    [ "$status" -eq 0 ] || { echo "exit status $status after SIG$signal"; exit 1; }
done
