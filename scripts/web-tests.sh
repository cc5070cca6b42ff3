#!/usr/bin/env bash
# Browser tests of the viewer and director pages: Debian's chromium drives the pages
# against the real servers, run by the project's remote test server on loopback.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$here/.."
build="${ORVALE_BUILD_DIR:-$root/build}"
server="$build/tests/remote/orvale-remote-testserver"
if [ ! -x "$server" ]; then
    cmake --build "$build" --target orvale-remote-testserver
fi
if [ ! -x /usr/bin/chromium ]; then
    echo "web-tests: /usr/bin/chromium is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
cd "$root/tests/web"
npm ci --no-audit --no-fund
ORVALE_TESTSERVER="$server" node --test --test-concurrency=1 --test-timeout=120000
