#!/usr/bin/env bash
# Fresh Debian 12: install dependencies, build, run every test. Fails when any test fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/install-deps.sh"
"$here/check-format.sh"
# Any compiler warning fails the build. Line tables are enough for a failing test's backtrace: full debug
# information takes as long to compile again as the rest, and the code is the same.
"$here/build.sh" -DORVALE_WARNINGS_AS_ERRORS=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cd "$here/.."
# The tests get a private session bus and an X server of their own; most run on Qt's offscreen
# platform, the ones that start the real application use the X server.
dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset default
if [ -x "$here/web-tests.sh" ]; then
    "$here/web-tests.sh"
fi
# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the threaded parts under
# ThreadSanitizer.
"$here/sanitize-tests.sh"
