#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again: only what is
# missing is installed, and a generated locale is not generated twice.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  qt6-base-dev libgl-dev
  # Qt's own texts (box buttons, the file chooser) in German and French; the program runs without.
  qt6-translations-l10n
  libudev-dev libusb-1.0-0-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-liberation2 locales
  poppler-utils
  # A paste test needs a real X server and another program that owns the clipboard; the window
  # tests of notes over dialogs and of a drag run a window manager there, read its stacking and
  # click through the X server.
  xvfb xclip openbox x11-utils xdotool
)
# `make bench` also compares the chart with QCustomPlot; its development package pulls Qt 5's,
# so only the benchmarks ask for it.
if [ "${1:-}" = "--bench" ]; then
  packages+=(libqcustomplot-dev libqcustomplot2.1-qt6)
fi
# scripts/screenshot.sh runs the program on a virtual X display (scripts/frame-fit.sh also runs
# the window manager the tests install there, which frames the window, and reads its state with
# xprop).
if [ "${1:-}" = "--screenshots" ]; then
  packages+=(xauth)
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The number-format tests run under a German and a French locale; they must really exist.
for loc in de_DE fr_FR; do
  if ! locale -a 2>/dev/null | grep -qi "^${loc}\.utf-\?8$"; then
    echo "install-deps: generating ${loc}.UTF-8"
    if [ -f /etc/locale.gen ]; then
      "${sudo_cmd[@]}" sed -i "s/^# *\(${loc}.UTF-8 UTF-8\)/\1/" /etc/locale.gen
      grep -q "^${loc}.UTF-8 UTF-8" /etc/locale.gen || echo "${loc}.UTF-8 UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
      "${sudo_cmd[@]}" locale-gen >/dev/null
    else
      "${sudo_cmd[@]}" localedef -i "${loc}" -f UTF-8 "${loc}.UTF-8"
    fi
  fi
done
