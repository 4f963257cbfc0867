#!/usr/bin/env bash
# What the program says when it cannot start as asked: an unknown option is
# named before the usage, and the status is 2.
set -u
program=$1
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

exit $((failures > 0))
