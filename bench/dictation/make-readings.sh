#!/bin/sh
# Renders the dictation benchmark's readings into OUT (default: ./dictation-data): each text of
# bench/data/dictation read by espeak-ng in eight voices and speeds at a microphone's rate, two
# copies with a room and a fan, and the LibriVox recordings of pocketsphinx-testdata as one real
# voice.
# Every step is reproducible.
set -eu
OUT=${1:-dictation-data}
HERE=$(cd "$(dirname "$0")" && pwd)
DATA="$HERE/../data/dictation"
LIBRIVOX=/usr/share/pocketsphinx/test/data/librivox
mkdir -p "$OUT"

render() {
    text=$1 voice=$2 rate=$3 name=$4
    espeak-ng -v "$voice" -s "$rate" -w "$OUT/$name.raw.wav" -f "$DATA/$text.txt"
    sox -R "$OUT/$name.raw.wav" -r 48000 "$OUT/$name.wav" pad 0.5 0
    rm -f "$OUT/$name.raw.wav"
    cp "$DATA/$text.txt" "$OUT/$name.txt"
}

for text in notes letter recipe story talk report; do
    render "$text" en-us 150 "$text-us-150"
    render "$text" en-us+f3 170 "$text-f3-170"
    render "$text" en-gb 160 "$text-gb-160"
    render "$text" en-us+m3 190 "$text-m3-190"
    render "$text" en-gb-x-rp 135 "$text-rp-135"
    render "$text" en-us-nyc+f2 200 "$text-nyc-200"
    render "$text" en-gb-scotland 175 "$text-scot-175"
    render "$text" en-us+m1 215 "$text-m1-215"
done

# A room and a fan.
for text in letter story; do
    sox -R "$OUT/$text-us-150.wav" "$OUT/$text-reverb.wav" reverb 40 50 60
    duration=$(soxi -D "$OUT/$text-reverb.wav")
    sox -R -n -r 48000 -c 1 "$OUT/noise.wav" synth "$duration" pinknoise vol 0.025
    sox -R -m "$OUT/$text-reverb.wav" "$OUT/noise.wav" "$OUT/$text-noisy.wav"
    cp "$DATA/$text.txt" "$OUT/$text-noisy.txt"
    rm -f "$OUT/$text-reverb.wav" "$OUT/noise.wav"
done

if [ -d "$LIBRIVOX" ]; then
    files=""
    for id in $(cat "$LIBRIVOX/fileids"); do files="$files $LIBRIVOX/$id.wav"; done
    # shellcheck disable=SC2086
    sox -R $files "$OUT/librivox.wav" pad 0.5 0
    sed -e 's/<s> //; s/ <\/s>.*//' "$LIBRIVOX/transcription" > "$OUT/librivox.txt"
else
    echo "pocketsphinx-testdata is not installed: no LibriVox reading" >&2
fi
