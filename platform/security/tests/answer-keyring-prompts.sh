#!/bin/sh
# A person at the keyring daemon's prompts (gcr's prompter, on $DISPLAY):
# answers every prompt that shows until stopped, with "unlock PASSWORD",
# "new PASSWORD" (a new keyring's password, typed twice) or "refuse", and
# appends a line to LOG for each prompt answered. Keys typed before the
# prompt takes them are lost, and the prompt stays: then it is answered
# again from an empty field, and counted once. While the file HOLD exists, a
# prompt that shows waits for its answer, as a person takes time. With
# ZD_KEYRING_PERSON_TRACE naming a file, what the person saw and did is
# written there with the time (never the password), for a test that has to
# say why a prompt stayed.
# Usage: answer-keyring-prompts.sh LOG unlock|new PASSWORD [HOLD] | LOG refuse "" [HOLD]
set -u
log=$1 how=$2 password=${3:-} hold=${4:-}
trace() {
    [ -n "${ZD_KEYRING_PERSON_TRACE:-}" ] && echo "$(date +%H:%M:%S.%N | cut -c1-12) $*" >>"$ZD_KEYRING_PERSON_TRACE"
    return 0
}
# Sets `window` to the prompt's window, to nothing when none shows, or to
# "?" when the search failed: it fails when a window goes while it looks
# (the prompter's own, as it starts or closes, or another program's). The
# person then looks again; only being stopped ends the watch.
look() {
    if found=$(xdotool search --onlyvisible --class gcr-prompter 2>&1); then
        window=$(echo "$found" | head -n 1)
    elif [ -n "$found" ]; then
        window="?"
        trace "the search failed: $(echo "$found" | head -n 1)"
    else
        window=
    fi
}
trace "watching the display $DISPLAY, to answer \"$how\""
last=
while :; do
    look
    if [ -z "$window" ] || [ "$window" = "?" ]; then
        sleep 0.1
        continue
    fi
    if [ "$window" != "$last" ]; then
        echo "$how" >>"$log"
        trace "a prompt showed: window $window, \"$(xdotool getwindowname "$window" 2>/dev/null)\""
    else
        trace "the prompt is still up: answering it again"
    fi
    last=$window
    while [ -n "$hold" ] && [ -e "$hold" ]; do sleep 0.05; done
    # "type" takes the rest of its line as text: one command each.
    case $how in
    unlock) xdotool key ctrl+a BackSpace; xdotool type "$password"; xdotool key Return ;;
    new) xdotool type "$password"; xdotool key Tab; xdotool type "$password"; xdotool key Return ;;
    refuse) xdotool key Escape ;;
    esac >/dev/null 2>&1
    trace "answered \"$how\" (focus on \"$(xdotool getwindowfocus getwindowname 2>/dev/null)\")"
    # Until the prompt goes; one that stays is answered again.
    for _ in $(seq 50); do
        look
        [ -z "$window" ] && break
        sleep 0.1
    done
done
