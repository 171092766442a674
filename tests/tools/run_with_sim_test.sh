#!/usr/bin/env bash
# Plays `make run`'s start script against a stand-in program and sensor: the sensor starts at the
# baud rate asked for, stays while a restarted program (Reset Views) still runs, and stops after it.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build/tools" "$work/state"
export STATE="$work/state" XDG_RUNTIME_DIR="$work"

cat > "$work/build/tools/tormeda-sensor-sim" <<'SIM'
#!/usr/bin/env bash
echo "$*" > "$STATE/sim.args"
trap 'touch "$STATE/sim.stopped"; exit 0' TERM
while [ $# -gt 0 ]; do [ "$1" = --link ] && touch "$2"; shift; done
while :; do sleep 0.05; done
SIM
# The program restarts itself as a new process, as Reset Views does, and the new one reports
# whether the sensor was still there a moment later. On its way it shows no environment for a
# moment, as a process in the middle of its exec does: the old one ends within that moment.
cat > "$work/build/tormeda" <<'APP'
#!/usr/bin/env bash
if [ "${1:-}" != --Restart ]; then
  env -u TORMEDA_RUN_ID bash -c 'sleep 0.3; TORMEDA_RUN_ID=$2 exec "$1" --Restart' - "$0" "$TORMEDA_RUN_ID" &
  sleep 0.1
  exit 0
fi
sleep 1
if [ -e "$STATE/sim.stopped" ]; then echo gone; else echo present; fi > "$STATE/restarted"
APP
chmod +x "$work/build/tools/tormeda-sensor-sim" "$work/build/tormeda"

fail() { echo "FAIL: $*"; exit 1; }
check() { # expected baud, environment
  rm -f "$STATE"/*
  env "$@" bash "$script" "$work/build" >/dev/null
  grep -q -- "--baud $expected" "$STATE/sim.args" || fail "sensor started with '$(cat "$STATE/sim.args")'"
  [ "$(cat "$STATE/restarted" 2>/dev/null)" = present ] || fail "the restarted program found no sensor"
  for _ in $(seq 40); do [ -e "$STATE/sim.stopped" ] && break; sleep 0.05; done
  [ -e "$STATE/sim.stopped" ] || fail "the sensor outlived the program"
}
expected=921600 check
expected=115200 check TORMEDA_SIM_BAUD=115200
echo PASS
