#!/usr/bin/env bash
# Runs every fuzz harness (or only those named) for SECONDS each (default 60), in parallel, from the fuzz
# preset's build.
# Findings land in bench/fuzz/findings/<harness>/; copy a fixed one into regressions/<harness>/ so that
# the ordinary test run keeps replaying it.
set -euo pipefail
seconds="${1:-60}"
shift || true
only=("$@")
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$here/../.."
jobs="${FUZZ_JOBS:-$(nproc)}"
cmake --preset fuzz -S "$root" >/dev/null
# Only the harnesses and what they link.
mapfile -t targets < <(cmake --build "$root/build-fuzz" -t help | sed -n -E 's/^(fuzz_[A-Za-z0-9_]+): .*/\1/p')
cmake --build "$root/build-fuzz" -j "$jobs" -t "${targets[@]}"
pids=()
for harness in "$root"/build-fuzz/bench/fuzz/fuzz_*; do
    [ -f "$harness" ] && [ -x "$harness" ] || continue
    name="$(basename "$harness")"; name="${name#fuzz_}"
    if [ "${#only[@]}" -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then continue; fi
    work="$here/findings/$name"; mkdir -p "$work/corpus"
    extra=()
    [ -f "$here/dict/$name.dict" ] && extra+=("-dict=$here/dict/$name.dict")
    (cd "$work" && QT_QPA_PLATFORM=offscreen "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "${extra[@]}" corpus "$here/corpus/$name" > log.txt 2>&1; echo "exit $?" >> log.txt) &
    pids+=($!)
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
done
wait "${pids[@]}" || true
for log in "$here"/findings/*/log.txt; do
    name="$(basename "$(dirname "$log")")"
    if [ "${#only[@]}" -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then continue; fi
    printf '%-12s %s | %s\n' "$name" "$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2 " execs"}')" \
        "$(grep -E 'cov: [0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true) $(tail -n 1 "$log")"
done
