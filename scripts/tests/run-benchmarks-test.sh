#!/usr/bin/env bash
# run-benchmarks on a small build folder of stand-in programs: every one
# runs, and a failure anywhere among them (first, middle, last) fails the
# run and is named; a folder of passing programs passes.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
runner=$here/../run-benchmarks
build=$(mktemp -d "${TMPDIR:-/tmp}/zd-bench.XXXXXX")
trap 'rm -rf "$build"' EXIT
mkdir -p "$build/bench"

program() { # program <name> <status>: a stand-in that notes its run and ends so
    printf '#!/bin/sh\necho %s >>"%s/ran"\nexit %s\n' "$1" "$build" "$2" >"$build/bench/$1"
    chmod +x "$build/bench/$1"
}

fail=0
check() { # check <failing program or "none">
    local failing=$1 status=0
    rm -f "$build/bench/"* "$build/ran"
    for name in bench_a bench_b bench_c; do program "$name" "$([[ $name == "$failing" ]] && echo 3 || echo 0)"; done
    # Not a program: the folder also holds build files.
    touch "$build/bench/bench_notes.txt"
    "$runner" "$build" 2>"$build/err" || status=$?
    if [[ $(tr '\n' ' ' <"$build/ran") != "bench_a bench_b bench_c " ]]; then
        echo "failing $failing: not every program ran: $(cat "$build/ran")"
        fail=1
    fi
    if [[ $failing == none ]]; then
        if ((status != 0)); then echo "all passing: the run failed ($status): $(cat "$build/err")"; fail=1; fi
    elif ((status == 0)); then
        echo "failing $failing: the run passed"
        fail=1
    elif ! grep -q "$failing" "$build/err"; then
        echo "failing $failing: not named: $(cat "$build/err")"
        fail=1
    fi
}

for failing in none bench_a bench_b bench_c; do check "$failing"; done

# A folder without benchmarks (a sanitizer build) is not a passing run.
rm -f "$build/bench/"*
if "$runner" "$build" 2>/dev/null; then
    echo "an empty folder passed"
    fail=1
fi
exit $fail
