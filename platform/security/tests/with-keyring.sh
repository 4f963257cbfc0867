#!/bin/sh
# Runs a command inside a private D-Bus session with a fresh gnome-keyring
# daemon whose login collection is unlocked with a test password. Home and
# XDG folders point into a temporary folder, so no real keyring is touched.
# Exits non-zero when the daemon can't be started.
set -eu

# Listing a test program's tests needs no keyring: a session bus started
# for it only prints its own warnings into every `ctest -N`.
for argument in "$@"; do
    [ "$argument" = --gtest_list_tests ] && exec "$@"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zd-keyring.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" \
       XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/run"
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL
# The login collection's password, for tests that start the daemon again,
# and the person who answers the daemon's prompts where a display is given
# (tests/support/KeyringPerson).
export ZD_KEYRING_PASSWORD=testpass
ZD_KEYRING_PERSON="$(cd "$(dirname "$0")" && pwd)/answer-keyring-prompts.sh"
export ZD_KEYRING_PERSON

status=0
dbus-run-session -- sh -c '
    # In the foreground, so the daemon can be stopped with the session
    # instead of outliving it.
    printf %s "$ZD_KEYRING_PASSWORD" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    daemon=$!
    trap "kill $daemon 2>/dev/null" EXIT
    # Until the daemon owns its name or ends; only a daemon that hangs
    # alive reaches the two minutes.
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -ge 2400 ] || ! kill -0 "$daemon" 2>/dev/null; then
            echo "with-keyring: gnome-keyring-daemon could not be started" >&2
            exit 97
        fi
        sleep 0.05
    done
    # The daemon by its process id, for tests that stop it.
    ZD_KEYRING_DAEMON=$daemon "$@"
' with-keyring "$@" || status=$?
exit $status
