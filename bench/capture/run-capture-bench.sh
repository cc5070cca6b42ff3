#!/usr/bin/env bash
# Runs the capture benchmark on a private sound server, as the tests run PulseAudio:
#   bash bench/capture/run-capture-bench.sh pulseaudio|pipewire BUILD_DIR [SECONDS [bench options]]
# pipewire needs the pipewire, wireplumber and pipewire-pulse packages.
set -euo pipefail
server="$1"
bench="$2/bench/capture/orvale-capture-bench"
seconds="${3:-60}"
runtime="$(mktemp -d)"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime" HOME="$runtime" PULSE_SERVER="unix:$runtime/pulse/native"
export XDG_CONFIG_HOME="$runtime/config" XDG_STATE_HOME="$runtime/state"
pids=()
stop() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$runtime"
}
trap stop EXIT
case "$server" in
pulseaudio)
    pulseaudio --daemonize=no --exit-idle-time=-1 --use-pid-file=no -n -L module-native-protocol-unix \
        >/dev/null 2>&1 &
    pids+=($!)
    ;;
pipewire)
    dbus-daemon --session --nofork --address="unix:path=$runtime/bus" >/dev/null 2>&1 &
    pids+=($!)
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
    pipewire >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
    wireplumber >/dev/null 2>&1 &
    pids+=($!)
    pipewire-pulse >/dev/null 2>&1 &
    pids+=($!)
    ;;
*)
    echo "server: pulseaudio or pipewire" >&2
    exit 2
    ;;
esac
for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
pactl load-module module-pipe-source source_name=benchmic file="$runtime/mic.fifo" format=s16le rate=16000 \
    channels=1 >/dev/null
for _ in $(seq 50); do
    [ -p "$runtime/mic.fifo" ] && break
    sleep 0.1
done
pactl info | sed -n 's/^Server Name: /server: /p'
shift $(( $# < 3 ? $# : 3 ))
"$bench" --source benchmic --fifo "$runtime/mic.fifo" --seconds "$seconds" "$@"
