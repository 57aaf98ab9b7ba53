#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format git
  qt6-base-dev qt6-base-dev-tools libgl-dev libjpeg62-turbo-dev
  # tests and benchmarks
  googletest libgtest-dev libbenchmark-dev locales-all
  # run time: fonts with the metrics the layout was drawn for
  fonts-liberation fonts-dejavu-core
)
if [[ "${DETERMINANTI_SETUP_E2E:-0}" == 1 ]]; then
  # the real-window test: an X server, input events and the accessibility bus
  packages+=(xvfb xdotool x11-utils imagemagick dbus dbus-x11 at-spi2-core python3-pyatspi
             python3-gi gir1.2-atspi-2.0)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  if [[ "$(id -u)" != 0 ]]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
