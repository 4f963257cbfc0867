#!/usr/bin/env bash
# A login saved in one start is there in the next, with the session bus and
# keyring daemon the program starts for itself (no bus named, a display for
# the keyring's prompts). The keyring's own prompts are answered as a person
# would: a password for the new keyring at the first save, the same password
# to unlock it at each later start, or Escape to leave it locked. The login
# is never written to a plain file; clearing it deletes it for good.
set -u
probe=$1
source "$(dirname "$0")/private-home.sh" restart
source "$(dirname "$0")/waiting.sh"
password="keyring-pass-7c2e"
secret="restart-secret-5a1f" # the probe's stored password
forum=12
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prompt_shown() { xdotool search --onlyvisible --class gcr-prompter >/dev/null 2>&1; }

# Answers every prompt of the keyring until stopped. Keys typed before the
# prompt takes them are lost, and the prompt stays: then it is answered
# again from an empty field.
answer() {
    while :; do
        xdotool search --sync --onlyvisible --class gcr-prompter >/dev/null 2>&1 || return
        # "type" takes the rest of its line as text: one command each.
        case $1 in
        new) xdotool type "$password"; xdotool key Tab; xdotool type "$password"; xdotool key Return ;;
        unlock) xdotool key ctrl+a BackSpace; xdotool type "$password"; xdotool key Return ;;
        refuse) xdotool key Escape ;;
        esac >/dev/null 2>&1
        for _ in $(seq 50); do prompt_shown || break; sleep 0.1; done
    done
}

# One start: the probe's step, with the prompts answered as said.
start() {
    local step=$1 how=$2
    answer "$how" &
    local person=$!
    env -u DBUS_SESSION_BUS_ADDRESS -u GNOME_KEYRING_CONTROL HOME="$home" XDG_RUNTIME_DIR="$home/run" \
        XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        ZENDREL_HOME="$home/zendrel" ZD_TEST_RUN="$mark" "$probe" "$step" "$forum"
    local status=$?
    kill "$person" 2>/dev/null
    wait "$person" 2>/dev/null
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
