#!/bin/sh
# Building the program alone builds everything it loads: every resource
# target of the build tree that copies more than test files into
# share/zendrel is among the program's own build steps.
set -u
build=$1
failures=0
if [ ! -f "$build/build.ninja" ]; then
    echo "not a Ninja build tree; nothing to check"
    exit 0
fi
program=$(mktemp)
trap 'rm -f "$program"' EXIT
ninja -C "$build" -t commands zendrel | grep -F share/zendrel >"$program"
[ -s "$program" ] || { echo "FAIL: the program's build steps copy no resources"; exit 1; }
targets=$(ninja -C "$build" -t targets all | sed -n 's/^\([a-z0-9_-]*_resources\): phony$/\1/p')
[ -n "$targets" ] || { echo "FAIL: no resource targets found"; exit 1; }
for target in $targets core_state_store; do
    steps=$(ninja -C "$build" -t commands "$target" | grep -F share/zendrel)
    # Resources of tests alone (source files under a tests/ folder) stay out.
    printf '%s\n' "$steps" | grep -qv '/tests/' || continue
    if printf '%s\n' "$steps" | grep -qvxF -f "$program"; then
        echo "FAIL: building zendrel alone leaves out $target"
        failures=$((failures + 1))
    fi
done
exit $((failures > 0))
