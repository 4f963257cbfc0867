# Sourced by the shell tests: waiting on a condition, never on a short
# clock. A loaded machine (the sanitizer build beside the whole suite) may
# take many seconds to start the program; CTest's time limit of the test is
# what ends a wait on a program that hangs.

# wait_until PID COMMAND...: polls COMMAND until it succeeds, or until the
# process PID has ended (then COMMAND is asked once more, its answer is the
# wait's).
wait_until() {
    local pid=$1
    shift
    until "$@"; do
        kill -0 "$pid" 2>/dev/null || { "$@"; return; }
        sleep 0.05
    done
}

# settle COMMAND...: polls until COMMAND prints nothing, for at most half a
# minute, so that what is left can still be named before CTest's limit.
settle() {
    local _
    for _ in $(seq 600); do [ -z "$("$@")" ] && return 0; sleep 0.05; done
    return 1
}
