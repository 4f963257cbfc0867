#!/usr/bin/env bash
# run-benchmarks on real benchmark programs (the probe, built with the main
# every bench_* program has): a benchmark whose run reports an error fails
# the run and is named, one that ends the process from inside its work
# fails it too and leaves no program it started running, one whose program
# beside it will not end when asked fails in bounded time, named, with that
# program killed, a filter that matches nothing fails, and passing
# benchmarks pass. The programs the probe starts ignore SIGTERM, as a
# program stuck in its work does.
set -uo pipefail

probe=${1:?usage: run-benchmarks-errors-test.sh <bench_probe program>}
here=$(cd "$(dirname "$0")" && pwd)
runner=$here/../run-benchmarks
build=$(mktemp -d "${TMPDIR:-/tmp}/zd-bench-errors.XXXXXX")
trap 'rm -rf "$build"' EXIT
mkdir -p "$build/bench"
fail=0

program() { # program <name> <probe mode>: a benchmark program in the folder
    printf '#!/bin/sh\nZD_BENCH_PROBE=%s ZD_BENCH_PROBE_PID_FILE="%s" exec "%s" "$@"\n' \
        "$2" "$build/$1.pid" "$probe" >"$build/bench/$1"
    chmod +x "$build/bench/$1"
}

# A process that is gone: no such process, or a zombie no one has reaped yet.
gone() { [[ ! -e /proc/$1 ]] || [[ $(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1) == Z ]]; }
# The program an exiting probe started ends with it: the kernel tells it at
# once; a minute is only the limit for a loaded machine, after which it is
# ended here and the case fails.
ends_with_probe() { # ends_with_probe <pid file> <case>
    local pid
    pid=$(cat "$1" 2>/dev/null)
    if [[ -z $pid ]]; then
        echo "$2: the exiting probe wrote no program id"
        fail=1
        return
    fi
    for ((wait = 0; wait < 600; ++wait)); do gone "$pid" && return; sleep 0.1; done
    echo "$2: the program the probe started outlived it"
    kill -KILL "$pid" 2>/dev/null
    fail=1
}

# The probe alone: its exit status per mode.
for mode in pass error exit; do
    ZD_BENCH_PROBE=$mode ZD_BENCH_PROBE_PID_FILE=$build/alone.pid "$probe" >"$build/out" 2>&1
    status=$?
    if [[ $mode == pass ]] && ((status != 0)); then echo "pass: status $status: $(cat "$build/out")"; fail=1; fi
    if [[ $mode != pass ]] && ((status == 0)); then echo "$mode: passed: $(cat "$build/out")"; fail=1; fi
done
ends_with_probe "$build/alone.pid" "the probe alone"
if ZD_BENCH_PROBE=pass "$probe" --benchmark_filter=NoSuchBenchmark >"$build/out" 2>&1; then
    echo "a filter that matched nothing passed"
    fail=1
fi

# Through the runner: every program runs, a failing one is named. A run
# ends within seconds; two minutes is only the limit for a loaded machine,
# after which it is ended here and the case fails.
check() { # check <expected: pass|fail> <name:mode>...
    local expected=$1 status=0
    shift
    rm -f "$build/bench/"* "$build/"*.pid
    for entry in "$@"; do program "${entry%%:*}" "${entry##*:}"; done
    timeout --kill-after=10 120 "$runner" "$build" >"$build/out" 2>"$build/err" || status=$?
    if ((status == 124 || status == 137)); then
        echo "$*: the run did not end within two minutes"
        fail=1
        return
    fi
    if [[ $expected == pass ]]; then
        ((status == 0)) || { echo "$*: failed ($status): $(cat "$build/err")"; fail=1; }
        return
    fi
    ((status != 0)) || { echo "$*: passed"; fail=1; }
    for entry in "$@"; do
        [[ ${entry##*:} == pass ]] && continue
        grep -q "${entry%%:*}" "$build/err" || { echo "$*: ${entry%%:*} not named: $(cat "$build/err")"; fail=1; }
    done
}
check pass bench_a:pass bench_b:pass
check fail bench_a:pass bench_b:error bench_c:pass
check fail bench_a:exit bench_b:pass
ends_with_probe "$build/bench_a.pid" "through the runner"

check fail bench_a:pass bench_b:hang
grep -q "did not end when asked and was killed" "$build/err" ||
    { echo "a program that would not end: not said: $(cat "$build/err")"; fail=1; }
ends_with_probe "$build/bench_b.pid" "a program that would not end"
exit $fail
