#!/usr/bin/env bash
# Two starts with the same home, the program starting its own session bus
# (and, through it, the keyring daemon) on the display given: at the default
# log level the second start writes nothing to the terminal, whatever those
# daemons say about their own start-up. Between the starts a directory forum
# on the demo forum's address is added to the forum store, as a favourite
# kept from a forum's directory would be: the demo forum comes back on
# another port, and the stored forum follows it there.
set -u
program=$1
source "$(dirname "$0")/private-home.sh" quiet
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Under the sanitizers the leak checker's table of suppressions it used is
# the checker's own report, not the program's: it is turned off.
start() {
    env -u DBUS_SESSION_BUS_ADDRESS -u GNOME_KEYRING_CONTROL -u ZENDREL_LOG HOME="$home" \
        XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        XDG_CACHE_HOME="$home/cache" ZENDREL_HOME="$home/zendrel" ZENDREL_FRONTEND=headless \
        ZENDREL_HEADLESS_SECONDS=4 ZD_TEST_RUN="$mark" \
        LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0" "$program" >"$home/$1.out" 2>&1
}

# The forum store's file, and the address a forum has in it.
store() { find "$home/zendrel/documents" -name Zendrel.db | head -n 1; }
address_of() {
    python3 -c 'import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute("SELECT forumURL FROM forums WHERE forumID = ?", (int(sys.argv[2]),)).fetchone()
print(row[0] if row else "")' "$(store)" "$1"
}

start first || fail "the first start ended with status $?: $(cat "$home/first.out")"
[ -n "$(store)" ] || { echo "FAIL: no forum store after the first start"; exit 1; }
demo=$(address_of 1)
[[ $demo == http://127.0.0.1:* ]] || fail "the demo forum is not in the store: '$demo'"
python3 -c 'import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT INTO forums (name, forumURL, forumID, favs) VALUES (?, ?, ?, ?)",
           ("Patchwork", sys.argv[2] + "/sites/patchwork", 4242, "-1"))
db.commit()' "$(store)" "$demo"

start second || fail "the second start ended with status $?"
if [ -s "$home/second.out" ]; then
    fail "the second start wrote to the terminal:"
    cat "$home/second.out"
fi
moved=$(address_of 1)
[ "$moved" != "$demo" ] || fail "the demo forum came back on the same address; this shows nothing"
[ "$(address_of 4242)" = "$moved/sites/patchwork" ] || fail "the directory forum stayed at $(address_of 4242), not on $moved"
exit $((failures > 0))
