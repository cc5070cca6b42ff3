#!/bin/sh
# Builds the tracking benchmark's readings into OUT (default: ./tracking-data): the LibriVox
# recordings of pocketsphinx-testdata with forced-alignment word times, and readings of a script
# rendered by libespeak-ng in three voices and speeds, one with noise and reverb, and three that
# skip a sentence, repeat a phrase and add an ad-lib sentence. Every step is reproducible.
set -eu
BIN=${1:?usage: make-fixtures.sh BUILD_DIR [OUT]}
OUT=${2:-tracking-data}
HERE=$(cd "$(dirname "$0")" && pwd)
DATA="$HERE/../data/tracking"
LIBRIVOX=/usr/share/pocketsphinx/test/data/librivox
mkdir -p "$OUT"

if [ -d "$LIBRIVOX" ]; then
    files=""
    for id in $(cat "$LIBRIVOX/fileids"); do files="$files $LIBRIVOX/$id.wav"; done
    # shellcheck disable=SC2086
    "$BIN/bench/tracking/orvale-align-reading" --script "$DATA/librivox.txt" \
        --transcripts "$DATA/librivox-transcripts.txt" --out "$OUT/librivox.wav" --truth "$OUT/librivox.truth" $files
    cp "$DATA/librivox.txt" "$OUT/librivox.txt"
else
    echo "pocketsphinx-testdata is not installed: no LibriVox reading" >&2
fi

render() {
    name=$1; shift
    "$BIN/bench/tracking/orvale-render-reading" --script "$DATA/harbour.txt" --out "$OUT/$name.wav" \
        --truth "$OUT/$name.truth" "$@"
    cp "$DATA/harbour.txt" "$OUT/$name.txt"
}
render harbour-us-150 --voice en-us --rate 150
render harbour-f3-175 --voice en-us+f3 --rate 175
render harbour-m3-200 --voice en-us+m3 --rate 200
# A microphone's rate, a room and a fan.
render harbour-noisy-src --voice en-us --rate 160
sox -R "$OUT/harbour-noisy-src.wav" -r 48000 "$OUT/harbour-reverb.wav" reverb 40 50 60
duration=$(soxi -D "$OUT/harbour-reverb.wav")
sox -R -n -r 48000 -c 1 "$OUT/noise.wav" synth "$duration" pinknoise vol 0.025
sox -R -m "$OUT/harbour-reverb.wav" "$OUT/noise.wav" "$OUT/harbour-noisy.wav"
mv "$OUT/harbour-noisy-src.truth" "$OUT/harbour-noisy.truth"
cp "$DATA/harbour.txt" "$OUT/harbour-noisy.txt"
rm -f "$OUT/harbour-noisy-src.wav" "$OUT/harbour-noisy-src.txt" "$OUT/harbour-reverb.wav" "$OUT/noise.wav"

render harbour-skip --voice en-us --rate 165 --skip-sentence 3
render harbour-repeat --voice en-us --rate 165 --repeat-phrase 2
render harbour-adlib --voice en-us --rate 165 --adlib-after 4 \
    --adlib "Honestly, I have never seen a village quite like it anywhere else."
