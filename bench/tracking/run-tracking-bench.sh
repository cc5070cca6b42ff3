#!/bin/sh
# Makes the readings and runs the tracking benchmark on each, with the matcher as built and, for
# comparison, as first written. With --record-traces the partial results of four runs are kept
# under bench/data/traces as fixtures for the matcher tests.
set -eu
BIN=${1:?usage: run-tracking-bench.sh BUILD_DIR [--record-traces]}
RECORD=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
OUT="$BIN/bench/tracking/data"
sh "$HERE/make-fixtures.sh" "$BIN" "$OUT"
for wav in "$OUT"/*.wav; do
    name=$(basename "$wav" .wav)
    for rules in resynchronising original; do
        trace=""
        case "$name" in librivox | harbour-skip | harbour-repeat | harbour-m3-200) keep=yes ;; *) keep=no ;; esac
        if [ "$RECORD" = "--record-traces" ] && [ "$rules" = resynchronising ] && [ "$keep" = yes ]; then
            mkdir -p "$HERE/../data/traces"
            trace="--trace $HERE/../data/traces/$name.trace"
        fi
        # shellcheck disable=SC2086
        "$BIN/bench/tracking/orvale-track-bench" --name "$name" --matcher "$rules" --script "$OUT/$name.txt" \
            --audio "$wav" --truth "$OUT/$name.truth" $trace
    done
done
