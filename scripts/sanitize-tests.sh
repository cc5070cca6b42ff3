#!/usr/bin/env bash
# The checking builds: the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the tests
# of the threaded parts (speech, capture, recogniser) under ThreadSanitizer. Any report fails the run, and
# any compiler warning the build.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="$(nproc)"

# The targets of the tests a preset runs, with what they depend on: each test is named after its
# executable, a fuzz replay after its harness; the include check builds nothing. Tools that no test
# runs (screenshots, benchmarks) are left out of these builds.
build_tested_targets() {
    local preset="$1"
    cmake --preset "$preset" -DORVALE_WARNINGS_AS_ERRORS=ON
    mapfile -t targets < <(ctest --preset "$preset" -N |
        sed -n -E 's/^ *Test +#[0-9]+: +([A-Za-z0-9_]+)$/\1/p' |
        sed -E 's/^fuzz_replay_/replay_/' | grep -v -x include_floors)
    cmake --build --preset "$preset" -j "$jobs" -t "${targets[@]}"
}

build_tested_targets sanitize
dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset sanitize

build_tested_targets tsan
dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset tsan
