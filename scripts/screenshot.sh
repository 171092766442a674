#!/usr/bin/env bash
# Pictures of the program against the simulated sensor: the main window during and after a short
# measurement and after a TARE then, every page and dialog, in German, English and French at
# 1400 x 1000 (with the boxes of an end that lost values, of refused parameter sets and of a mended
# settings file), and the main window filling a 1024 x 768 screen. The program runs under Xvfb on the
# X11 platform, driven from inside its own message loop by the end-to-end test binary (as the road
# tests drive it); the pictures land in OUT (default BUILD/screenshots), and the English one after
# the measurement becomes docs/main-window.png. TORMEDA_SCREENSHOT_LOAD=COUNTS puts the simulated
# shaft under a steady load (rows of one sign) for the pictures of the measurement.
#   scripts/screenshot.sh [BUILD] [OUT]
set -euo pipefail
build=${1:-build}
out=${2:-$build/screenshots}
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh" --screenshots
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target road_tests tormeda-sensor-sim -j4 >/dev/null
shoot() { # screen filter [VAR=value...]
  local screen=$1 filter=$2
  shift 2
  env TORMEDA_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb "$@" \
    xvfb-run -a -s "-screen 0 ${screen}x24" \
    "$build/tests/e2e/road_tests" --gtest_filter="$filter"
}
for lang in en de fr; do
  shoot 1600x1200 'MainRoadShot.MainWindowDuringAndAfterAMeasurement' TORMEDA_SCREENSHOT_LANG="$lang"
done
for lang in de en fr; do
  shoot 1600x1200 'MainRoadShot.EveryPageAndDialog' TORMEDA_SCREENSHOT_LANG="$lang"
  shoot 1024x768 'MainRoadShot.EveryPageAndDialog' TORMEDA_SCREENSHOT_LANG="$lang" TORMEDA_SCREENSHOT_SMALL=1
done
mkdir -p "$here/docs"
cp "$out/main-window-en-after.png" "$here/docs/main-window.png"
ls -l "$out"/*.png "$here/docs/main-window.png"
