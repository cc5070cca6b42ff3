#!/usr/bin/env bash
# Fresh Debian 12: install dependencies, build, run every test. Fails when any test fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/install-deps.sh"
"$here/build.sh"
cd "$here/.."
# The tests get a private session bus of their own.
dbus-run-session -- ctest --preset default
if [ -x "$here/web-tests.sh" ]; then
    "$here/web-tests.sh"
fi
