#!/bin/sh
# Runs a command with a private keyring (the keychain items) and a private
# display (the web views of the help and rules pages).
set -eu
here=$(dirname "$0")
root=$(cd "$here/../../.." && pwd)
exec "$root/platform/security/tests/with-keyring.sh" "$root/platform/ui/tests/with-display.sh" "$@"
