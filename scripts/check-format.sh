#!/usr/bin/env bash
# Fails when a tracked C++ source is not as clang-format writes it (the repository's .clang-format).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
