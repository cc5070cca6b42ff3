#!/bin/sh
# Builds the tracking benchmark's readings into OUT (default: ./tracking-data): the LibriVox
# recordings of pocketsphinx-testdata with forced-alignment word times (a checking reading), and the
# readings listed in bench/data/tracking/readings.txt, rendered by libespeak-ng from the scripts
# there in several voices and speeds, some with noise and reverb, some that skip a sentence, repeat
# a phrase or add an ad-lib. Every step is reproducible; a reading already made from the same
# inputs is kept. HALF (tune, check or all) picks the readings.
set -eu
BIN=${1:?usage: make-fixtures.sh BUILD_DIR [OUT] [tune|check|all]}
OUT=${2:-tracking-data}
HALF=${3:-all}
HERE=$(cd "$(dirname "$0")" && pwd)
DATA="$HERE/../data/tracking"
LIBRIVOX=/usr/share/pocketsphinx/test/data/librivox
mkdir -p "$OUT"

if [ "$HALF" != tune ] && [ ! -f "$OUT/librivox.wav" ]; then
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

# A reading is rendered again only when its line, its script or the renderer changed: rendering is
# the slow part of a run. The readings made are listed in OUT/readings, for the benchmark to run.
RENDERER="$BIN/bench/tracking/orvale-render-reading"
renderer_sum=$(md5sum <"$RENDERER" | cut -d' ' -f1)
: >"$OUT/readings"
[ -f "$OUT/librivox.wav" ] && echo librivox >>"$OUT/readings"
grep -v '^#' "$DATA/readings.txt" | while read -r half name script voice rate post options; do
    [ -n "$half" ] || continue
    [ "$HALF" = all ] || [ "$HALF" = "$half" ] || continue
    echo "$name" >>"$OUT/readings"
    stamp="$half $name $script $voice $rate $post $options $renderer_sum $(md5sum <"$DATA/$script.txt" | cut -d' ' -f1)"
    if [ -f "$OUT/$name.wav" ] && [ -f "$OUT/$name.stamp" ] && [ "$(cat "$OUT/$name.stamp")" = "$stamp" ]; then
        continue
    fi
    rm -f "$OUT/$name.stamp"
    src="$OUT/$name.wav"
    [ "$post" != - ] && src="$OUT/$name-src.wav"
    eval "set -- $options"
    "$RENDERER" --script "$DATA/$script.txt" --out "$src" \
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
    elif [ "$post" = noisy10 ]; then
        # A fan 10 dB below the voice (both levels taken over the whole reading, pauses included).
        sox -R "$src" -r 48000 "$OUT/$name-48k.wav"
        duration=$(soxi -D "$OUT/$name-48k.wav")
        sox -R -n -r 48000 -c 1 "$OUT/$name-noise.wav" synth "$duration" pinknoise
        voice_db=$(sox "$OUT/$name-48k.wav" -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}')
        noise_db=$(sox "$OUT/$name-noise.wav" -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}')
        gain=$(awk -v v="$voice_db" -v n="$noise_db" 'BEGIN {printf "%.2f", v - 10 - n}')
        sox -R "$OUT/$name-noise.wav" "$OUT/$name-noise10.wav" gain "$gain"
        sox -R -m "$OUT/$name-48k.wav" "$OUT/$name-noise10.wav" "$OUT/$name.wav"
        rm -f "$src" "$OUT/$name-48k.wav" "$OUT/$name-noise.wav" "$OUT/$name-noise10.wav"
    fi
    echo "$stamp" >"$OUT/$name.stamp"
done
