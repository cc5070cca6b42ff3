#!/usr/bin/env bash
# Configures and builds with the default preset (Ninja, build/); arguments go to the configure step.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake --preset default "$@"
cmake --build --preset default -j "$(nproc)"
