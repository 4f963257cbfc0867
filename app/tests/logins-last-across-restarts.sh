#!/usr/bin/env bash
# A login saved in one start is there in the next, with the session bus and
# keyring daemon the program starts for itself (no bus named, a display for
# the keyring's prompts). The keyring's own prompts are answered as a person
# would (platform/security/tests/answer-keyring-prompts.sh): a password for
# the new keyring at the first save, the same password to unlock it at each
# later start, or Escape to leave it locked. The login is never written to a
# plain file; clearing it deletes it for good.
#
# A start that is still running at the test's own limit, far beyond a slow
# machine's five starts, has hung: the test says which one, and what the program (its trace, its
# threads), the processes of its run and the keyring's prompt (on the
# display, and what the person saw and did) were doing, then stops.
set -u
probe=$1
here=$(cd "$(dirname "$0")" && pwd)
person_script="$here/../../platform/security/tests/answer-keyring-prompts.sh"
source "$here/private-home.sh" restart
source "$here/waiting.sh"
password="keyring-pass-7c2e"
secret="restart-secret-5a1f" # the probe's stored password
forum=12
# The test's own limit, under CTest's (600 s): a start still running then
# has hung, and is named before CTest ends the test unheard.
test_limit=540
logs="$home/test-logs"
mkdir -p "$logs"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The threads of a process: their stacks where gdb is at hand, else what
# the kernel says each waits on.
threads_of() {
    if command -v gdb >/dev/null 2>&1; then
        gdb -batch -p "$1" -ex "thread apply all bt" 2>/dev/null | grep -E '^(Thread |#)'
    else
        for task in /proc/"$1"/task/*; do
            echo "$(cat "$task/comm" 2>/dev/null) $(awk '{print $3}' "$task/stat" 2>/dev/null) $(cat "$task/wchan" 2>/dev/null)"
        done
    fi
}

report_hang() {
    local step=$1 how=$2 pid=$3
    echo "HUNG: the start \"$step\" (its prompts answered \"$how\") still ran $((SECONDS - $4)) s after it began, $test_limit s into the test"
    echo "--- what it traced (ZENDREL_LOG=debug), with its bus's services"
    cat "$logs/$step.out"
    echo "--- its threads"
    threads_of "$pid"
    echo "--- the processes of its run"
    for process in $(of_this_run); do ps -o pid=,stat=,etime=,wchan:24=,args= -p "$process"; done
    echo "--- the keyring's prompt on the display $DISPLAY"
    local windows
    if windows=$(xdotool search --onlyvisible --class gcr-prompter 2>&1); then
        for window in $windows; do echo "window $window: \"$(xdotool getwindowname "$window" 2>&1)\""; done
    else
        echo "none shows${windows:+ ($windows)}"
    fi
    echo "focus: \"$(xdotool getwindowfocus getwindowname 2>&1)\""
    echo "--- what the person at the prompt saw and did"
    cat "$logs/$step.person"
}

# One start: the probe's step, with the prompts answered as said.
start() {
    local step=$1 how=$2
    ZD_KEYRING_PERSON_TRACE="$logs/$step.person" sh "$person_script" "$logs/$step.prompts" "$how" "$password" &
    local person=$!
    env -u DBUS_SESSION_BUS_ADDRESS -u GNOME_KEYRING_CONTROL HOME="$home" XDG_RUNTIME_DIR="$home/run" \
        XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        ZENDREL_HOME="$home/zendrel" ZENDREL_LOG=debug ZD_TEST_RUN="$mark" "$probe" "$step" "$forum" \
        >"$logs/$step.out" 2>&1 &
    local program=$! status=0 began=$SECONDS
    while kill -0 "$program" 2>/dev/null; do
        if ((SECONDS > test_limit)); then
            report_hang "$step" "$how" "$program" "$began"
            kill -KILL "$program" 2>/dev/null
            kill "$person" 2>/dev/null
            exit 1
        fi
        sleep 0.2
    done
    wait "$program" || status=$?
    kill "$person" 2>/dev/null
    wait "$person" 2>/dev/null
    # What it said, when the step did not go as named.
    [ "$status" -eq 0 ] || sed 's/^/    /' "$logs/$step.out"
    # What the start started ends with it.
    settle of_this_run
    return $status
}

start store new || fail "the first start did not store the login"
[ -n "$(find "$home/data/keyrings" -name '*.keyring' 2>/dev/null)" ] || fail "no keyring file was made"
if grep -rqaF -e "$secret" -e "$password" "$home"; then
    fail "a secret in a plain file: $(grep -rlaF -e "$secret" -e "$password" "$home")"
fi
start expect-stored unlock || fail "the login was gone after a restart"
start expect-locked refuse || fail "a keyring left locked was not told"
start clear unlock || fail "the login was not cleared"
start expect-none unlock || fail "the cleared login came back after a restart"
exit $((failures > 0))
