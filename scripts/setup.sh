#!/usr/bin/env bash
# Installs the Debian packages that are missing for what is asked, with apt's own progress.
#
#   scripts/setup.sh           building and running the program (scripts/run.sh)
#   scripts/setup.sh --bench   and the benchmarks (scripts/bench.sh)
#   scripts/setup.sh --startup and the start-up measurement (bench/startup/startup.sh)
#   scripts/setup.sh --arm64   and the 64-bit ARM cross-build, run under qemu-user
#   scripts/setup.sh --package and the Debian package (cpack -G DEB)
#   scripts/setup.sh --test    and every test (scripts/test.sh): unit tests, sanitizers,
#                              fuzzers, the real-window tests, the package and its checks,
#                              the web edition's tests and the 64-bit ARM build
#   scripts/setup.sh --web     only the web edition (scripts/web.sh), without Qt
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libjpeg-dev
  # run time: the fonts with the metrics the layout was drawn for (the only ones the program
  # names)
  fonts-liberation
)
# cpack's Debian package: its dependency list reads the program with file
package=(file)
bench=(libbenchmark-dev)
# the start-up measurement: a private X server and session bus
startup=(xvfb dbus python3)
tests=(
  # unit tests, and the number tests that switch locales
  googletest libgtest-dev locales-all
  # the format check and the check that a run changes no tracked file
  clang-format git
  # fuzzing: libFuzzer and the sanitizers' run time (the package of clang's own version,
  # below), and the coverage report of each fuzzer
  clang llvm
  # the real-window test: an X server, input events and the accessibility bus
  xvfb xdotool x11-utils openbox imagemagick dbus dbus-x11 at-spi2-core python3-pyatspi python3-gi
  gir1.2-atspi-2.0
  # the package checks
  lintian appstream desktop-file-utils man-db python3
  # the web edition: its compiler, and its tests in node and in a browser
  emscripten nodejs chromium
  # the real-window tests under a window manager
  openbox python3-xlib wmctrl
  # the program in a Wayland session
  weston qt6-wayland
  # the folder views on a mount that hangs, and files with access lists
  libfuse3-dev fuse3 attr acl
)
# 64-bit ARM: the cross compiler, the emulator that runs its programs here, and the :arm64
# libraries that the program and its tests link (Debian's multiarch).
arm64=(
  g++-aarch64-linux-gnu qemu-user-static
  qt6-base-dev:arm64 libgl-dev:arm64 libjpeg-dev:arm64 libgtest-dev:arm64
)
runtime=0
# The web edition alone: the WebAssembly compiler (its tools run under node) and a static
# server. Its tests take npm's pinned packages: Debian's npm unless one is on PATH.
web=(cmake ninja-build emscripten nodejs python3)
command -v npm >/dev/null || tests+=(npm)
if [[ "$*" == --web ]]; then
  packages=("${web[@]}")
  set --
fi
for arg in "$@"; do
  case $arg in
    --bench) packages+=("${bench[@]}") ;;
    --startup) packages+=("${bench[@]}" "${startup[@]}") ;;
    --arm64) packages+=("${arm64[@]}" "${package[@]}") ;;
    --package) packages+=("${package[@]}") ;;
    --test)
      packages+=("${bench[@]}" "${package[@]}" "${tests[@]}" "${arm64[@]}")
      runtime=1
      ;;
    *)
      echo "setup.sh: unknown option $arg (--bench, --startup, --arm64, --package, --test, --web)" >&2
      exit 2
      ;;
  esac
done

# The fuzzers' libFuzzer and sanitizer run time is packaged per clang version
# (libclang-rt-14-dev on Debian 12): the one of the clang installed, or else the one that goes
# with the default clang that apt installs beside it.
if ((runtime)); then
  if command -v clang >/dev/null; then
    clangVersion=$(clang -dumpversion)
    packages+=("libclang-rt-${clangVersion%%.*}-dev")
  else
    packages+=(libclang-rt-dev)
  fi
fi

# A name without an architecture is the machine's own (or an architecture-free package): an
# :arm64 copy of a library does not stand in for it. The :arm64 packages exist for apt only
# once dpkg knows the architecture.
native=$(dpkg --print-architecture)
addArm64=0
missing=()
for p in "${packages[@]}"; do
  if [[ $p == *:* ]]; then want="${p##*:}"; else want="$native|all"; fi
  dpkg-query -W -f='${Architecture} ${Status}\n' "$p" 2>/dev/null |
    grep -Eq "^($want) install ok installed$" || missing+=("$p")
  if [[ $p == *:arm64 ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    addArm64=1
  fi
done
((${#missing[@]})) || exit 0
# Each name once, in the order asked.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')

# Debian's installer leaves sudo out when it sets a root password: then say what root runs.
sudo=""
if [[ "$(id -u)" != 0 ]]; then
  if command -v sudo >/dev/null; then
    sudo="sudo"
  else
    commands="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
    ((addArm64)) && commands="dpkg --add-architecture arm64 && $commands"
    echo "setup.sh: packages are missing and there is no sudo; as root run: su -c '$commands'" >&2
    exit 1
  fi
fi
if ((addArm64)); then
  echo "Adding the arm64 architecture to dpkg"
  $sudo dpkg --add-architecture arm64
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
