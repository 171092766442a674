#!/usr/bin/env bash
# The program on a loaded desktop: LOAD_LOOPS busy loops (processes of their own, at this
# script's priority) beside the whole program, which runs at nice LOAD_NICE against the simulated
# sensor (left at the loops' priority, as hardware is not slowed by a busy machine). The program
# runs as a desktop user's does, without the right to raise a thread's priority. It plays
# LOAD_STARTS first starts (fresh settings, the start-up window searches and finds the sensor) and
# LOAD_MEASUREMENTS measurements at each of LOAD_RATES values/s, each stopped by hand after 1.2 to
# 1.5 s, and compares the stored rows with the records the sensor sent. Then LOAD_DURATIONS
# measurements at each rate that stop after LOAD_DURATION seconds (Trigger, Start), whose files must
# hold 1 + duration x rate rows and after whose end a TARE and a language switch must show the last
# row, and LOAD_SINGLES Single Measurements, whose value the torque display must show. Prints a
# table and fails when a start found no sensor or a measurement ended by itself, lost, doubled or
# added a row, when a duration stop stored other rows or its last row was not what a TARE or a
# language switch showed, or when a Single was not shown. It also tells how long the window handled
# no event after each end and how soon the page was ready again.
#   scripts/load-check.sh [BUILD]
# The cases' output stays in BUILD/load-check-LOOPS/ (log.txt, results.txt).
set -uo pipefail
build=${1:-build}
loops=${LOAD_LOOPS:-8}
starts=${LOAD_STARTS:-25}
count=${LOAD_MEASUREMENTS:-25}
rates=${LOAD_RATES:-10 200 2500 5000}
durations=${LOAD_DURATIONS:-5}
duration=${LOAD_DURATION:-2}
singles=${LOAD_SINGLES:-10}
nice_level=${LOAD_NICE:-10}

cmake --build "$build" --target load_check tormeda-sensor-sim -j4 >/dev/null || exit 2
bin=$build/tests/e2e/load_check
out=$build/load-check-$loops
rm -rf "$out"
mkdir -p "$out"
results=$out/results.txt
log=$out/log.txt
: >"$results"
"$bin" --gtest_filter='LoadCheckCounting.*' >"$log" 2>&1 || { cat "$log"; echo "the counting is wrong"; exit 2; }

# A desktop user may not raise a thread above the process (no CAP_SYS_NICE, RLIMIT_NICE 0); root
# may, and the program's I/O thread would then take nice -20 and be kinder to the program than a
# desktop is.
ulimit -e 0
no_raise=()
if grep -q '^CapEff:' /proc/self/status &&
  (($(printf '%d' "0x$(awk '/^CapEff:/ {print $2}' /proc/self/status)") >> 23 & 1)); then
  no_raise=(setpriv --inh-caps=-sys_nice --bounding-set=-sys_nice)
  "${no_raise[@]}" true 2>/dev/null || { echo "setpriv cannot drop CAP_SYS_NICE here"; exit 2; }
fi

# The loops, the program and the sensor all stay in this script's session, one scheduling group
# where autogroup is on, so their nice levels weigh against each other as the table means.
pids=()
stop_loops() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  pids=()
}
trap stop_loops EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < loops; ++i)); do
  (while :; do :; done) &
  pids+=($!)
done

# One case in a run of its own; a run that breaks off leaves its lines missing, counted as errors.
run_case() { # seconds filter VAR=value...
  local seconds=$1 filter=$2
  shift 2
  env "$@" TORMEDA_LOAD_NICE="$nice_level" TORMEDA_LOAD_RESULTS="$results" QT_QPA_PLATFORM=offscreen \
    timeout "$seconds" "${no_raise[@]}" "$bin" --gtest_filter="$filter" >>"$log" 2>&1
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "load check: $loops busy loops, the program at nice $nice_level, $(nproc) cores; load average $(load)"
began=$SECONDS
for ((n = 1; n <= starts; ++n)); do
  run_case 180 'LoadCheck.FirstStart' TORMEDA_LOAD_START="$n"
done
start_seconds=$((SECONDS - began))
echo "  $starts first starts in ${start_seconds} s; load average $(load)"
for rate in $rates; do
  t=$SECONDS
  run_case 1800 'LoadCheck.Measurements' TORMEDA_LOAD_RATE="$rate" TORMEDA_LOAD_COUNT="$count"
  echo "  $count measurements at $rate/s in $((SECONDS - t)) s; load average $(load)"
done
for rate in $rates; do
  ((durations > 0)) || break
  t=$SECONDS
  run_case 1800 'LoadCheck.DurationStops' TORMEDA_LOAD_RATE="$rate" TORMEDA_LOAD_COUNT="$durations" \
    TORMEDA_LOAD_DURATION="$duration"
  echo "  $durations stops after $duration s at $rate/s in $((SECONDS - t)) s; load average $(load)"
done
if ((singles > 0)); then
  t=$SECONDS
  run_case 900 'LoadCheck.SingleMeasurements' TORMEDA_LOAD_COUNT="$singles"
  echo "  $singles Single Measurements in $((SECONDS - t)) s; load average $(load)"
fi
stop_loops
echo "  all in $((SECONDS - began)) s"
echo

awk -v starts="$starts" -v count="$count" -v rates="$rates" -v durations="$durations" -v singles="$singles" '
  function sorted_median(list, n,    a, i, j, x) {
    n = split(list, a, " ")
    for (i = 2; i <= n; ++i) { x = a[i] + 0; for (j = i - 1; j >= 1 && a[j] + 0 > x; --j) a[j + 1] = a[j]; a[j + 1] = x }
    return n ? (n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2) : 0
  }
  # The window after an end: held is the longest time without an event, ready the time to a ready page.
  function end_timing(key, held, ready) {
    h5[key] += held > 500; h1[key] += held > 1000
    if (held > hmax[key]) hmax[key] = held
    if (ready > rmax[key]) rmax[key] = ready
    rlist[key] = rlist[key] " " ready
  }
  $1 == "start" { s[$3]++; sn++ }
  $1 == "measure" { m[$2]++; fe[$2] += $5; lost[$2] += $7; dbl[$2] += $9; stray[$2] += $11; rows[$2] += $13; rec[$2] += $15
                    end_timing("stop " $2, $17, $19) }
  $1 == "duration" { d[$2]++; dfe[$2] += $5; dwrong[$2] += ($7 != $9 || $11 != 1); end_timing("duration " $2, $13, $15)
                     dtare[$2] += 1 - $17; dlang[$2] += 1 - $19 }
  $1 == "single" { g++; gnot += 1 - $4 }
  END {
    bad = 0
    nosensor = s["nosensor"] + 0; unstable = s["unstable"] + 0; noinit = s["noinit"] + 0
    err = starts - sn
    printf "%-16s %6s %8s %9s %9s %9s %7s\n", "first starts", "runs", "found", "no sensor", "unstable", "no init", "errors"
    printf "%-16s %6d %8d %9d %9d %9d %7d\n", "", starts, s["ok"] + 0, nosensor, unstable, noinit, err
    bad += nosensor + unstable + noinit + err
    printf "\n%-16s %6s %8s %9s %9s %9s %7s %9s %9s\n", "measurements", "runs", "false end", "lost", "doubled", "stray", "errors", "rows", "records"
    n = split(rates, r, " ")
    for (i = 1; i <= n; ++i) {
      k = r[i]; e = count - m[k]
      printf "%-16s %6d %8d %9d %9d %9d %7d %9d %9d\n", k "/s", count, fe[k], lost[k], dbl[k], stray[k], e, rows[k], rec[k]
      bad += fe[k] + lost[k] + dbl[k] + stray[k] + e
    }
    if (durations > 0) {
      printf "\n%-16s %6s %8s %11s %11s %15s %7s\n", "duration stops", "runs", "false end", "wrong rows", "tare wrong", "language wrong", "errors"
      for (i = 1; i <= n; ++i) {
        k = r[i]; e = durations - d[k]
        printf "%-16s %6d %8d %11d %11d %15d %7d\n", k "/s", durations, dfe[k], dwrong[k], dtare[k], dlang[k], e
        bad += dfe[k] + dwrong[k] + dtare[k] + dlang[k] + e
      }
    }
    if (singles > 0) {
      printf "\n%-16s %6s %10s %7s\n", "Single", "runs", "not shown", "errors"
      printf "%-16s %6d %10d %7d\n", "200/s", singles, gnot, singles - g
      bad += gnot + singles - g
    }
    printf "\n%-16s %10s %10s %12s %13s %10s\n", "after the end", "held>0.5s", "held>1s", "longest ms", "ready median", "ready max"
    for (i = 1; i <= n; ++i)
      for (w = 1; w <= 2; ++w) {
        key = (w == 1 ? "stop " : "duration ") r[i]
        if (rlist[key] == "") continue
        printf "%-16s %10d %10d %12.0f %13.0f %10.0f\n", key "/s", h5[key], h1[key], hmax[key], sorted_median(rlist[key]), rmax[key]
      }
    exit bad > 0 ? 1 : 0
  }' "$results"
status=$?
echo
echo "per case: $results; output: $log"
[ "$status" -eq 0 ] && echo "load check passed" || echo "load check FAILED"
exit "$status"
