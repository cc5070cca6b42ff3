#!/usr/bin/env bash
# The checking builds: the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the tests
# of the threaded parts (speech, capture, recogniser) under ThreadSanitizer. Any report fails the run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="$(nproc)"

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset sanitize

# Only the targets of the tests the tsan preset selects are built.
cmake --preset tsan
mapfile -t targets < <(ctest --preset tsan -N | sed -n -E 's/^ *Test +#[0-9]+: +([A-Za-z0-9_]+)$/\1/p')
cmake --build --preset tsan -j "$jobs" -t "${targets[@]}"
dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset tsan
