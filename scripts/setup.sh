#!/usr/bin/env bash
# Installs the Debian packages that are missing for what is asked, with apt's own progress.
#
#   scripts/setup.sh           building and running the program (scripts/run.sh)
#   scripts/setup.sh --bench   and the benchmarks (scripts/bench.sh)
#   scripts/setup.sh --startup and the start-up measurement (bench/startup/startup.sh)
#   scripts/setup.sh --arm64   and the 64-bit ARM cross-build, run under qemu-user
#   scripts/setup.sh --test    and every test (scripts/test.sh): unit tests, sanitizers,
#                              fuzzers, the real-window test, the package checks and the
#                              64-bit ARM build
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # cpack's Debian package: its dependency list reads the program with file
  file
  qt6-base-dev qt6-base-dev-tools libgl-dev libjpeg62-turbo-dev
  # run time: fonts with the metrics the layout was drawn for
  fonts-liberation fonts-dejavu-core
)
bench=(libbenchmark-dev)
# the start-up measurement: a private X server and session bus
startup=(xvfb dbus python3)
tests=(
  # unit tests, and the number tests that switch locales
  googletest libgtest-dev locales-all
  # the format check and the check that a run changes no tracked file
  clang-format git
  # fuzzing: libFuzzer and the sanitizers' run time, and the coverage report of each fuzzer
  clang libclang-rt-14-dev llvm
  # the real-window test: an X server, input events and the accessibility bus
  xvfb xdotool x11-utils imagemagick dbus dbus-x11 at-spi2-core python3-pyatspi python3-gi
  gir1.2-atspi-2.0
  # the package checks
  lintian appstream desktop-file-utils man-db python3
)
# 64-bit ARM: the cross compiler, the emulator that runs its programs here, and the :arm64
# libraries that the program and its tests link (Debian's multiarch).
arm64=(
  g++-aarch64-linux-gnu qemu-user-static
  qt6-base-dev:arm64 libgl-dev:arm64 libjpeg62-turbo-dev:arm64 libgtest-dev:arm64
)
for arg in "$@"; do
  case $arg in
    --bench) packages+=("${bench[@]}") ;;
    --startup) packages+=("${bench[@]}" "${startup[@]}") ;;
    --arm64) packages+=("${arm64[@]}") ;;
    --test) packages+=("${bench[@]}" "${tests[@]}" "${arm64[@]}") ;;
    *)
      echo "setup.sh: unknown option $arg (--bench, --startup, --arm64, --test)" >&2
      exit 2
      ;;
  esac
done

sudo=""
if [[ "$(id -u)" != 0 ]]; then sudo="sudo"; fi
# The :arm64 packages exist for apt only once dpkg knows the architecture; the update that
# follows (they are missing then) reads their lists.
if printf '%s\n' "${packages[@]}" | grep -q ':arm64$' &&
  ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "Adding the arm64 architecture to dpkg"
  $sudo dpkg --add-architecture arm64
fi

# A name without an architecture is the machine's own (or an architecture-free package): an
# :arm64 copy of a library does not stand in for it.
native=$(dpkg --print-architecture)
missing=()
for p in "${packages[@]}"; do
  if [[ $p == *:* ]]; then want="${p##*:}"; else want="$native|all"; fi
  dpkg-query -W -f='${Architecture} ${Status}\n' "$p" 2>/dev/null |
    grep -Eq "^($want) install ok installed$" || missing+=("$p")
done
if ((${#missing[@]})); then
  # Each name once, in the order asked.
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
