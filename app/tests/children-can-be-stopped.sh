#!/usr/bin/env bash
# Programs the application starts can be stopped with SIGINT and SIGTERM,
# although the application keeps both blocked for its own signal descriptor.
# Here: the session bus the application starts when no bus is known, and,
# when that bus fails, the D-Bus launcher the keyring lookup starts instead;
# both stood in for by a script that records its signal mask and fails.
set -u
program=$1
source "$(dirname "$0")/waiting.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/bin" "$home/run"
cat >"$home/bin/stand-in" <<'SCRIPT'
#!/bin/sh
# Only built-ins, so the mask read is this process's own.
mask_file=$ZD_TEST_MASK_DIR/${0##*/}
while read -r line; do
    case $line in SigBlk*) echo "$line" >"$mask_file.part" ;; esac
done </proc/$$/status
mv "$mask_file.part" "$mask_file"
exit 1
SCRIPT
chmod +x "$home/bin/stand-in"
ln -s stand-in "$home/bin/dbus-daemon"
ln -s stand-in "$home/bin/dbus-launch"
mkdir "$home/masks"

log=$home/log
env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$home/run" DISPLAY=:99 ZENDREL_FRONTEND=headless \
    PATH="$home/bin:$PATH" ZD_TEST_MASK_DIR="$home/masks" ZENDREL_HOME="$home/zendrel" ZENDREL_LOG=debug \
    "$program" --no-demo-forum 2>"$log" &
pid=$!
both_started() { [ -s "$home/masks/dbus-launch" ] && grep -q launched "$log"; }
wait_until "$pid" both_started
kill -s TERM "$pid" 2>/dev/null
wait "$pid"

status=0
for started in dbus-daemon dbus-launch; do
    if [ ! -s "$home/masks/$started" ]; then
        echo "$started was not started"
        status=1
        continue
    fi
    read -r _ mask <"$home/masks/$started"
    blocked=$(( 0x$mask & ((1 << (2 - 1)) | (1 << (15 - 1))) ))
    if [ "$blocked" -ne 0 ]; then
        echo "$started started with SIGINT or SIGTERM blocked (SigBlk $mask)"
        status=1
    fi
done
[ "$status" -eq 0 ] || cat "$log"
exit $status
