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
ran=()
for harness in "$root"/build-fuzz/bench/fuzz/fuzz_*; do
    [ -f "$harness" ] && [ -x "$harness" ] || continue
    name="$(basename "$harness")"; name="${name#fuzz_}"
    if [ "${#only[@]}" -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then continue; fi
    work="$here/findings/$name"; mkdir -p "$work/corpus"
    rm -f "$work/log.txt"
    extra=()
    [ -f "$here/dict/$name.dict" ] && extra+=("-dict=$here/dict/$name.dict")
    # The harness's own exit code ends its log: set -e would end the subshell before writing it.
    (cd "$work" && status=0 && { QT_QPA_PLATFORM=offscreen "$harness" -max_total_time="$seconds" -timeout=30 \
        -rss_limit_mb=2048 -print_final_stats=1 "${extra[@]}" corpus "$here/corpus/$name" > log.txt 2>&1 \
        || status=$?; } && echo "exit $status" >> log.txt) &
    pids+=($!)
    ran+=("$name")
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
done
wait "${pids[@]}" || true
failed=0
for name in "${ran[@]}"; do
    log="$here/findings/$name/log.txt"
    execs="$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)"
    cov="$(grep -E 'cov: [0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)"
    status="$(tail -n 1 "$log" | sed -n -E 's/^exit ([0-9]+)$/\1/p')"
    if [ "$status" = "0" ]; then
        outcome="nothing found"
    else
        failed=1
        # What stopped it (a sanitizer's report, a failed check, a timeout) and where its input went.
        reason="$(grep -m 1 -E '^==[0-9]+==ERROR|^SUMMARY:|check failed|ALARM: working on the last Unit|out-of-memory|deadly signal' \
            "$log" || true)"
        artifact="$(grep -m 1 -oE 'Test unit written to [^ ]+' "$log" || true)"
        outcome="STOPPED (exit ${status:-none}): ${reason:-see $log}${artifact:+; $artifact}"
    fi
    printf '%-15s %10s execs | %-20s | %s\n' "$name" "${execs:-?}" "$cov" "$outcome"
done
exit "$failed"
