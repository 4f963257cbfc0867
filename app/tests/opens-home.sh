#!/usr/bin/env bash
# The program against its demo forum opens the home screen: run headless
# twice on fresh files, the first launch under the first-run notice, the
# second on the launcher itself; both screens are kept as PNGs in the
# folder given. Everything the program writes is its owner's alone.
set -u
program=$1
output=$2
mkdir -p "$output"
home=$(mktemp -d)
logs=$(mktemp -d)
trap 'rm -rf "$home" "$logs"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for run in first-launch home; do
    png=$output/make-run-$run.png
    rm -f "$png"
    # A photo copy a killed run left behind is swept at the next start.
    if [ "$run" = home ]; then mkdir -p "$home/caches/zendrel-scratch" && echo left >"$home/caches/zendrel-scratch/image-1.jpg"; fi
    ZENDREL_HOME=$home ZENDREL_FRONTEND=headless ZENDREL_HEADLESS_SECONDS=3 ZENDREL_SCREENSHOT=$png \
        "$program" 2>"$logs/$run.log"
    status=$?
    [ "$status" -eq 0 ] || fail "$run: exit status $status: $(cat "$logs/$run.log")"
    [ -s "$png" ] || fail "$run: no screen written to $png"
    [ "$(stat -c %a "$png")" = 600 ] || fail "$run: the screen is readable by others ($(stat -c %a "$png"))"
    if grep -q "Home: " "$logs/$run.log"; then fail "$run: $(grep "Home: " "$logs/$run.log")"; fi
done
[ -e "$home/caches/zendrel-scratch/image-1.jpg" ] && fail "the left photo copy was not swept"
# Every file the program wrote is its owner's alone, every folder too.
open_files=$(find "$home" -mindepth 1 \( -type f ! -perm 600 -o -type d ! -perm 700 \) -printf '%m %p\n')
[ -z "$open_files" ] || fail "files others may read: $open_files"
cmp -s "$output/make-run-first-launch.png" "$output/make-run-home.png" && fail "the notice did not go after the first launch"
exit $((failures > 0))
