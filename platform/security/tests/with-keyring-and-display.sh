#!/bin/sh
# Runs a command with a private keyring and a private display, where the
# keyring's own prompts show and a test can answer them (support/KeyringPerson).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
exec "$here/with-keyring.sh" "$root/platform/ui/tests/with-display.sh" "$@"
