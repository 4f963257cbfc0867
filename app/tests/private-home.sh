# Sourced by the shell tests that start the program with a home of its own:
# makes that home (its runtime, data, config and cache folders) and a mark
# for the run's processes, and on exit ends every process of the run and
# removes the home. Processes of the run are told by the mark in their
# environment (ZD_TEST_RUN), which every helper inherits, however it was
# started and whoever it was handed to. $1: the mark's first word.
home=$(mktemp -d)
mark="zd-$1-$$-$RANDOM"

of_this_run() { grep -lsz "^ZD_TEST_RUN=$mark\$" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3; }
cleanup() {
    for pid in $(of_this_run); do kill -KILL "$pid" 2>/dev/null; done
    rm -rf "$home"
}
trap cleanup EXIT

mkdir -p "$home/run" "$home/data" "$home/config" "$home/cache"
chmod 700 "$home/run"
