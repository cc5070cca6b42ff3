#!/bin/sh
# Renders the readings and runs the dictation benchmark on each of them with the decoder settings
# given after the build folder (default: the production settings), one JSON line per reading, then
# one summary line: word errors over all words of the set, and the largest lag and real-time factor.
# DICTATION_SET=tuning or check runs one half only (all by default); DICTATION_JOBS readings run at
# once (lockstep pacing counts each decoder's own processor time, so they do not slow each other's
# figures).
set -eu
BIN=${1:?usage: run-dictation-bench.sh BUILD_DIR [bench options]}
shift
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=${DICTATION_DATA:-$BIN/dictation-data}
SET=${DICTATION_SET:-all}
JOBS=${DICTATION_JOBS:-1}
[ -f "$OUT/report-m1-215.wav" ] && [ -f "$OUT/librivox.txt" ] || sh "$HERE/make-readings.sh" "$OUT"

# The tuning half: three texts in four voices. Everything else is the check half.
tuning() {
    case $1 in
    notes-* | letter-* | talk-*)
        case $1 in
        *-us-150 | *-f3-170 | *-gb-160 | *-rp-135) return 0 ;;
        esac
        ;;
    esac
    return 1
}

RESULTS=$(mktemp)
trap 'rm -f "$RESULTS"' EXIT
for wav in "$OUT"/*.wav; do
    name=$(basename "$wav" .wav)
    if tuning "$name"; then half=tuning; else half=check; fi
    [ "$SET" = all ] || [ "$SET" = "$half" ] || continue
    echo "$name"
done | xargs -P "$JOBS" -I NAME "$BIN/bench/dictation/orvale-dictation-bench" --audio "$OUT/NAME.wav" \
    --text "$OUT/NAME.txt" --name NAME "$@" | grep '^{' | tee "$RESULTS"

awk -v set="$SET" '
    { match($0, /"wordEdits":[0-9]+/); edits += substr($0, RSTART + 12, RLENGTH - 12)
      match($0, /"words":[0-9]+/); words += substr($0, RSTART + 8, RLENGTH - 8)
      match($0, /"lagSeconds":[0-9.e-]+/); lag = substr($0, RSTART + 13, RLENGTH - 13) + 0
      match($0, /"rtf":[0-9.e-]+/); rtf = substr($0, RSTART + 6, RLENGTH - 6) + 0
      if (lag > maxLag) maxLag = lag; if (rtf > maxRtf) maxRtf = rtf; n++ }
    END { printf "%s set, %d readings: word errors %.1f %% (%d of %d), largest lag %.2f s, largest rtf %.2f\n",
                 set, n, 100 * edits / words, edits, words, maxLag, maxRtf }' "$RESULTS"
