#!/bin/sh
# Renders the readings and runs the dictation benchmark on each of them with the decoder settings
# given after the build folder (default: the production settings), one JSON line per reading.
set -eu
BIN=${1:?usage: run-dictation-bench.sh BUILD_DIR [bench options]}
shift
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=${DICTATION_DATA:-$BIN/dictation-data}
[ -f "$OUT/librivox.txt" ] || sh "$HERE/make-readings.sh" "$OUT"
for wav in "$OUT"/*.wav; do
    name=$(basename "$wav" .wav)
    "$BIN/bench/dictation/orvale-dictation-bench" --audio "$wav" --text "$OUT/$name.txt" --name "$name" "$@" |
        tail -n 1
done
