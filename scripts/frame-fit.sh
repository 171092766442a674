#!/usr/bin/env bash
# Whether the main window, title bar and borders included, fits small screens at a first start, at
# the start after Reset Views, and at every start after a close on the measurement page with every
# display and the diagram shown. Xvfb alone draws no frame around a window, so openbox runs on
# each virtual screen; the end-to-end test binary starts the program with fresh settings against
# the simulated sensor, checks the whole frame against the work area and pictures the screen into
# OUT (default BUILD/screenshots). Fails when a frame does not fit.
#   scripts/frame-fit.sh [BUILD] [OUT]
set -euo pipefail

# Inside xvfb-run: the window manager first, the program once the manager has taken the screen.
# A panel is stood in for by a margin of the manager's at the bottom of the screen, which it takes
# off the work area as it does for a panel.
if [ "${1:-}" = "--on-display" ]; then
  build=$2 out=$3 panel=$4 lang=$5
  wm_home=$(mktemp -d)
  cat >"$wm_home/rc.xml" <<RC
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>$panel</bottom><left>0</left><right>0</right></margins>
</openbox_config>
RC
  HOME="$wm_home" openbox --sm-disable --config-file "$wm_home/rc.xml" >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  rc=0
  env TORMEDA_FRAME_FIT_DIR="$out" TORMEDA_FRAME_FIT_LANG="$lang" QT_QPA_PLATFORM=xcb \
    "$build/tests/e2e/road_tests" --gtest_filter='MainRoadFrame.*' || rc=$?
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  rm -rf "$wm_home"
  exit "$rc"
fi

build=${1:-build}
out=${2:-$build/screenshots}
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh" --screenshots
mkdir -p "$out"
out=$(cd "$out" && pwd)
build=$(cd "$build" && pwd)
cmake --build "$build" --target road_tests tormeda-sensor-sim -j4 >/dev/null

status=0
# Screen, panel and the system's language: each language once, French (the longest tree entries)
# with the panel.
for run in 1366x768:0:de_DE.UTF-8 1366x768:40:fr_FR.UTF-8 1024x768:0:en_US.UTF-8; do
  IFS=: read -r screen panel lang <<<"$run"
  xvfb-run -a -s "-screen 0 ${screen}x24" \
    bash "$here/scripts/frame-fit.sh" --on-display "$build" "$out" "$panel" "$lang" || status=1
done
ls -l "$out"/frame-fit-*.png
exit "$status"
