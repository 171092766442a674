#!/usr/bin/env bash
# Starts the simulated sensor on a pseudo-terminal and the program with a link of this run's own to
# that terminal as an extra port, so the program finds a sensor on a machine that has none. The
# sensor runs at 921600 baud, which carries every rate of the measurement settings;
# TORMEDA_SIM_BAUD=115200 (or 230400) starts it slower.
set -euo pipefail
build=${1:-build}
[ $# -gt 0 ] && shift
sim="$build/tools/tormeda-sensor-sim"
app="$build/tormeda"

sim_pid=""
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ -x "$sim" ]; then
  link="${XDG_RUNTIME_DIR:-/tmp}/tormeda-sim-$$"
  "$sim" --link "$link" --baud "${TORMEDA_SIM_BAUD:-921600}" &
  sim_pid=$!
  for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
  export TORMEDA_EXTRA_PORTS="$link=Simulated sensor${TORMEDA_EXTRA_PORTS:+;$TORMEDA_EXTRA_PORTS}"
  echo "simulated sensor on $link"
else
  echo "the simulated sensor is not built yet; starting without it"
fi

if [ -x "$app" ]; then
  # Reset Views ends the program and starts it again as a new process, which still needs the
  # sensor: the sensor stops once no process started from here is left.
  run_id="$$-$RANDOM"
  status=0
  TORMEDA_RUN_ID=$run_id "$app" "$@" || status=$?
  # A process in the middle of its exec shows no environment for a moment: none is left once
  # three looks over a second have found none.
  misses=0
  while [ "$misses" -lt 3 ]; do
    if grep -qsxz "TORMEDA_RUN_ID=$run_id" /proc/[0-9]*/environ; then misses=0; else misses=$((misses + 1)); fi
    if [ "$misses" -lt 3 ]; then sleep 0.5; fi
  done
  exit "$status"
else
  echo "built; the program's window does not exist yet, so there is nothing to start"
fi
