#!/usr/bin/env bash
# The program against its demo forum opens the home screen: run headless
# twice on fresh files, the first launch under the first-run notice, the
# second on the launcher itself; both screens are kept as PNGs in the
# folder given.
set -u
program=$1
output=$2
mkdir -p "$output"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for run in first-launch home; do
    png=$output/make-run-$run.png
    rm -f "$png"
    ZENDREL_HOME=$home ZENDREL_FRONTEND=headless ZENDREL_HEADLESS_SECONDS=3 ZENDREL_SCREENSHOT=$png \
        "$program" 2>"$home/$run.log"
    status=$?
    [ "$status" -eq 0 ] || fail "$run: exit status $status: $(cat "$home/$run.log")"
    [ -s "$png" ] || fail "$run: no screen written to $png"
    if grep -q "Home: " "$home/$run.log"; then fail "$run: $(grep "Home: " "$home/$run.log")"; fi
done
cmp -s "$output/make-run-first-launch.png" "$output/make-run-home.png" && fail "the notice did not go after the first launch"
exit $((failures > 0))
