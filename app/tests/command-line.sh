#!/usr/bin/env bash
# What the program says when it cannot start as asked: an unknown option is
# named before the usage, and the status is 2; a second instance on the same
# files is refused with status 1 while the first runs on undisturbed.
set -u
program=$1
source "$(dirname "$0")/waiting.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

for option in --bogus -x --no-demo-forum=1; do
    output=$(ZENDREL_HOME=$home "$program" "$option" 2>&1 >/dev/null)
    status=$?
    [ "$status" -eq 2 ] || fail "$option: exit status $status, expected 2"
    first=$(printf '%s\n' "$output" | head -n 1)
    [[ $first == *"unknown option"*"$option"* ]] || fail "$option: first line does not name it: $first"
    [[ $output == *"usage: zendrel"* ]] || fail "$option: no usage"
done

# --help is no error: the usage on standard output, status 0.
output=$(ZENDREL_HOME=$home "$program" --help 2>/dev/null)
[ $? -eq 0 ] || fail "--help: exit status not 0"
[[ $output == "usage: zendrel"* ]] || fail "--help: no usage on standard output"
# The layout and the log level are chosen by the environment alone.
[[ $output == *"ZENDREL_DEVICE"*"tablet"* ]] || fail "--help: ZENDREL_DEVICE and its value not named"
[[ $output == *"ZENDREL_LOG"*"debug"* ]] || fail "--help: ZENDREL_LOG and its value not named"

first_log=$home/first.log
ZENDREL_LOG=debug ZENDREL_HOME=$home "$program" 2>"$first_log" &
first=$!
if wait_until "$first" grep -q launched "$first_log"; then
    output=$(ZENDREL_HOME=$home timeout 20 "$program" 2>&1)
    status=$?
    [ "$status" -eq 1 ] || fail "second instance: exit status $status, expected 1"
    # The one line a person sees, in their words: no time stamp, no tag.
    [[ $output == "zendrel: Zendrel is already running with the forums saved in "*"; close it and start again" ]] ||
        fail "second instance: not the one plain line: $output"
    kill -0 "$first" 2>/dev/null || fail "the first instance did not survive the second"
else
    fail "the first instance did not launch: $(cat "$first_log")"
fi
kill -s TERM "$first" 2>/dev/null
wait "$first"
status=$?
[ "$status" -eq 0 ] || fail "first instance: exit status $status after SIGTERM"

exit $((failures > 0))
