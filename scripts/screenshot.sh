#!/usr/bin/env bash
# Pictures of the main window during and after a short measurement against the simulated sensor,
# in German and English. The program runs under Xvfb on the X11 platform, driven from inside its
# own message loop by the end-to-end test binary (as the road tests drive it); the pictures land
# in OUT (default BUILD/screenshots), and the English one after the measurement becomes
# docs/main-window.png.
#   scripts/screenshot.sh [BUILD] [OUT]
set -euo pipefail
build=${1:-build}
out=${2:-$build/screenshots}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target main_road_tests tormeda-sensor-sim -j4 >/dev/null
for lang in en de; do
  TORMEDA_SCREENSHOT_DIR="$out" TORMEDA_SCREENSHOT_LANG="$lang" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1600x1200x24" \
    "$build/tests/e2e/main_road_tests" --gtest_filter='MainRoadShot.*'
done
mkdir -p "$here/docs"
cp "$out/main-window-en-after.png" "$here/docs/main-window.png"
ls -l "$out"/main-window-*.png "$here/docs/main-window.png"
