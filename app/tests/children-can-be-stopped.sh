#!/usr/bin/env bash
# Programs the application starts can be stopped with SIGINT and SIGTERM,
# although the application keeps both blocked for its own signal descriptor.
# Here: the D-Bus launcher that the keyring lookup starts when no session
# bus is known, stood in for by a script that records its signal mask.
set -u
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/bin" "$home/run"
cat >"$home/bin/dbus-launch" <<'SCRIPT'
#!/bin/sh
# Only built-ins, so the mask read is this process's own.
while read -r line; do
    case $line in SigBlk*) echo "$line" >"$ZD_TEST_MASK_FILE.part" ;; esac
done </proc/$$/status
mv "$ZD_TEST_MASK_FILE.part" "$ZD_TEST_MASK_FILE"
exit 1
SCRIPT
chmod +x "$home/bin/dbus-launch"

mask_file=$home/mask
log=$home/log
env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$home/run" DISPLAY=:99 ZENDREL_FRONTEND=headless \
    PATH="$home/bin:$PATH" ZD_TEST_MASK_FILE="$mask_file" ZENDREL_HOME="$home/zendrel" \
    "$program" --no-demo-forum 2>"$log" &
pid=$!
for _ in $(seq 200); do [ -s "$mask_file" ] && grep -q launched "$log" && break; sleep 0.05; done
kill -s TERM "$pid" 2>/dev/null
wait "$pid"

if [ ! -s "$mask_file" ]; then
    echo "the keyring lookup started no D-Bus launcher"
    cat "$log"
    exit 1
fi
read -r _ mask <"$mask_file"
blocked=$(( 0x$mask & ((1 << (2 - 1)) | (1 << (15 - 1))) ))
if [ "$blocked" -ne 0 ]; then
    echo "the D-Bus launcher started with SIGINT or SIGTERM blocked (SigBlk $mask)"
    exit 1
fi
