#!/usr/bin/env bash
# The application starts (with the demo forum), says so, and exits with
# status 0 on SIGINT and on SIGTERM.
set -u
program=$1
for signal in INT TERM; do
    log=$(mktemp)
    config=$(mktemp -d)
    ZENDREL_LOG=debug ZENDREL_HOME=$config "$program" 2>"$log" &
    pid=$!
    for _ in $(seq 100); do grep -q launched "$log" && break; sleep 0.05; done
    grep -q launched "$log" || { echo "no launch line"; cat "$log"; exit 1; }
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    cat "$log"
    rm -rf "$log" "$config"
    [ "$status" -eq 0 ] || { echo "exit status $status after SIG$signal"; exit 1; }
done
