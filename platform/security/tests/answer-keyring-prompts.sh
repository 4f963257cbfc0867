#!/bin/sh
# A person at the keyring daemon's prompts (gcr's prompter, on $DISPLAY):
# answers every prompt that shows until stopped, with "unlock PASSWORD" or
# "refuse", and appends a line to LOG for each prompt answered. Keys typed
# before the prompt takes them are lost, and the prompt stays: then it is
# answered again from an empty field, and counted once.
# Usage: answer-keyring-prompts.sh LOG unlock PASSWORD | LOG refuse
set -u
log=$1 how=$2 password=${3:-}
shown() { xdotool search --onlyvisible --class gcr-prompter 2>/dev/null | head -n 1; }
last=
while :; do
    window=$(xdotool search --sync --onlyvisible --class gcr-prompter 2>/dev/null | head -n 1) || exit 0
    [ -n "$window" ] || continue
    [ "$window" = "$last" ] || echo "$how" >>"$log"
    last=$window
    # "type" takes the rest of its line as text: one command each.
    case $how in
    unlock) xdotool key ctrl+a BackSpace; xdotool type "$password"; xdotool key Return ;;
    refuse) xdotool key Escape ;;
    esac >/dev/null 2>&1
    # Until the prompt goes; one that stays is answered again.
    for _ in $(seq 50); do [ -n "$(shown)" ] || break; sleep 0.1; done
done
