#!/bin/sh
# Runs a command inside a private D-Bus session with a fresh gnome-keyring
# daemon whose login collection is unlocked with a test password. Home and
# XDG folders point into a temporary folder, so no real keyring is touched.
# Exits non-zero when the daemon can't be started.
set -eu

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zd-keyring.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" \
       XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/run"
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL

status=0
dbus-run-session -- sh -c '
    if ! printf %s testpass | gnome-keyring-daemon --unlock --components=secrets >/dev/null; then
        echo "with-keyring: gnome-keyring-daemon could not be started" >&2
        exit 97
    fi
    ZD_KEYRING_DAEMON=1 "$@"
' with-keyring "$@" || status=$?
exit $status
