#!/usr/bin/env bash
# Fresh Debian 12: install dependencies, build, install the desktop files for this user, start orvale.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/install-deps.sh"
"$here/build.sh"
cd "$here/.."
prefix="$HOME/.local"
cmake --install build --prefix "$prefix" >/dev/null
update-desktop-database "$prefix/share/applications" 2>/dev/null || true
update-mime-database "$prefix/share/mime" 2>/dev/null || true
exec "$prefix/bin/orvale" "$@"
