#!/bin/sh
# Builds the tracking benchmark's readings into OUT (default: ./tracking-data): the LibriVox
# recordings of pocketsphinx-testdata with forced-alignment word times (a checking reading), and the
# readings listed in bench/data/tracking/readings.txt, rendered by libespeak-ng from the scripts
# there in several voices and speeds, some with noise and reverb, some that skip a sentence, repeat
# a phrase or add an ad-lib. Every step is reproducible. HALF (tune, check or all) picks the readings.
set -eu
BIN=${1:?usage: make-fixtures.sh BUILD_DIR [OUT] [tune|check|all]}
OUT=${2:-tracking-data}
HALF=${3:-all}
HERE=$(cd "$(dirname "$0")" && pwd)
DATA="$HERE/../data/tracking"
LIBRIVOX=/usr/share/pocketsphinx/test/data/librivox
mkdir -p "$OUT"

if [ "$HALF" != tune ]; then
    if [ -d "$LIBRIVOX" ]; then
        files=""
        for id in $(cat "$LIBRIVOX/fileids"); do files="$files $LIBRIVOX/$id.wav"; done
        # shellcheck disable=SC2086
        "$BIN/bench/tracking/orvale-align-reading" --script "$DATA/librivox.txt" \
            --transcripts "$DATA/librivox-transcripts.txt" --out "$OUT/librivox.wav" --truth "$OUT/librivox.truth" $files
        cp "$DATA/librivox.txt" "$OUT/librivox.txt"
        echo "check librivox" >"$OUT/librivox.half"
    else
        echo "pocketsphinx-testdata is not installed: no LibriVox reading" >&2
    fi
fi

grep -v '^#' "$DATA/readings.txt" | while read -r half name script voice rate post options; do
    [ -n "$half" ] || continue
    [ "$HALF" = all ] || [ "$HALF" = "$half" ] || continue
    src="$OUT/$name.wav"
    [ "$post" = noisy ] && src="$OUT/$name-src.wav"
    eval "set -- $options"
    "$BIN/bench/tracking/orvale-render-reading" --script "$DATA/$script.txt" --out "$src" \
        --truth "$OUT/$name.truth" --events "$OUT/$name.events" --voice "$voice" --rate "$rate" "$@"
    cp "$DATA/$script.txt" "$OUT/$name.txt"
    echo "$half $name" >"$OUT/$name.half"
    if [ "$post" = noisy ]; then
        # A microphone's rate, a room and a fan.
        sox -R "$src" -r 48000 "$OUT/$name-reverb.wav" reverb 40 50 60
        duration=$(soxi -D "$OUT/$name-reverb.wav")
        sox -R -n -r 48000 -c 1 "$OUT/$name-noise.wav" synth "$duration" pinknoise vol 0.025
        sox -R -m "$OUT/$name-reverb.wav" "$OUT/$name-noise.wav" "$OUT/$name.wav"
        rm -f "$src" "$OUT/$name-reverb.wav" "$OUT/$name-noise.wav"
    fi
done
