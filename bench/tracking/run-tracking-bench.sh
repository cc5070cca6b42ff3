#!/bin/sh
# Makes the readings and runs the tracking benchmark on each with the matcher as built (and, with
# --compare, as first written), then prints one summary line per reading. HALF is tune (choose
# constants on these), check (confirm them on these) or all. With --record-traces the partial
# results of four runs are kept under bench/data/traces as fixtures for the matcher tests.
# TRACK_BENCH_OPTIONS passes further options to every run while tuning (e.g. "--discount 0.2");
# TRACK_BENCH_ONLY, a pattern of grep -E, runs only the readings whose names match it.
set -eu
BIN=${1:?usage: run-tracking-bench.sh BUILD_DIR [tune|check|all] [--record-traces|--compare]}
HALF=${2:-all}
OPTION=${3:-}
HERE=$(cd "$(dirname "$0")" && pwd)
OUT="$BIN/bench/tracking/data-$HALF"
# The rendered readings are kept between runs (make-fixtures.sh renders only what changed).
rm -f "$OUT"/*.out
sh "$HERE/make-fixtures.sh" "$BIN" "$OUT" "$HALF"
RESULTS="$OUT/results.jsonl"
: >"$RESULTS"
for name in $(cat "$OUT/readings"); do
    wav="$OUT/$name.wav"
    if [ -n "${TRACK_BENCH_ONLY:-}" ] && ! echo "$name" | grep -Eq "$TRACK_BENCH_ONLY"; then
        continue
    fi
    half=$(cut -d' ' -f1 "$OUT/$name.half")
    rules_list=resynchronising
    [ "$OPTION" = --compare ] && rules_list="resynchronising original"
    for rules in $rules_list; do
        trace=""
        case "$name" in librivox | harbour-skip | harbour-repeat | harbour-m3-200) keep=yes ;; *) keep=no ;; esac
        if [ "$OPTION" = "--record-traces" ] && [ "$keep" = yes ]; then
            mkdir -p "$HERE/../data/traces"
            trace="--trace $HERE/../data/traces/$name.trace"
        fi
        events=""
        [ -s "$OUT/$name.events" ] && events="--events $OUT/$name.events"
        # shellcheck disable=SC2086
        "$BIN/bench/tracking/orvale-track-bench" --name "$name" --matcher "$rules" --script "$OUT/$name.txt" \
            --audio "$wav" --truth "$OUT/$name.truth" $events $trace ${TRACK_BENCH_OPTIONS:-} | tee "$OUT/$name.$rules.out"
        tail -n 1 "$OUT/$name.$rules.out" | sed "s/^{/{\"half\":\"$half\",/" >>"$RESULTS"
    done
done
python3 - "$RESULTS" <<'PY'
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
print("\n%-6s %-30s %-5s %7s %6s %6s %6s %6s %6s %5s %5s" % ("half", "reading", "end", "within2", "over", "lag50", "lag90", "rtf", "found", "mark", "move"))
# "over" dates a re-read word by its first reading; "(n)" follows when its last reading gives more.
# "found" is how long after a skip or a gap the position was back within two words (-1: never);
# "mark" the most words of a stretch the reader left out marked read while the position stood
# inside it; "move" how long after the first phrase heard right (three words in a row) the position
# first reached it.
for r in sorted(rows, key=lambda r: (r["half"], r["name"], r["matcher"])):
    name = r["name"] + ("" if r["matcher"] == "resynchronising" else " (original)")
    over, last = r.get("overshootWords", 0), r.get("overshootLastReadingWords", 0)
    found = "%.1f" % r["recoverySeconds"] if "recoverySeconds" in r else "-"
    move = "%.1f" % r["firstMoveSeconds"] if "firstMoveSeconds" in r else "-"
    print("%-6s %-30s %-5s %6.1f%% %6s %6.2f %6.2f %6.3f %6s %5s %5s" % (
        r["half"], name, "yes" if r["done"] else "no", 100 * r.get("within2Share", float("nan")),
        str(over) if last <= over else "%d(%d)" % (over, last), r.get("lagMedianSeconds", float("nan")),
        r.get("lagP90Seconds", float("nan")), r["rtf"], found, r.get("skippedWordsMarked", "-"), move))
PY
