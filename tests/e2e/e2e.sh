#!/usr/bin/env bash
# The real-window test: the program in a private X server, driven by real input events and
# read back through its accessibility tree.
#
#   tests/e2e/e2e.sh PROGRAM [SCREENSHOT_DIR]
#
# The walk runs on a 1024 x 600 screen, where the window has to move to be seen whole; the
# screenshots at 150 % and in a dark palette are taken on a 1920 x 1080 one.
#
# Needs xvfb, xdotool, imagemagick, dbus, at-spi2-core and python3-pyatspi (scripts/setup.sh
# --test installs them). Each of the two runs ends within five minutes either way, room for
# the builds that share a small machine with it and make it several times slower.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

missing=()
for tool in Xvfb xdotool import dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || missing+=("python3-pyatspi")
if ((${#missing[@]})); then
  echo "e2e: FAILED: missing ${missing[*]} (scripts/setup.sh --test)" >&2
  exit 1
fi

# The SIGTERM of timeout reaches with_xvfb.sh, whose trap stops the X server; KILL follows
# if it does not end.
run() {
  local size=$1
  shift
  local status=0
  timeout -k 10 300 "$here/with_xvfb.sh" --size "$size" /usr/bin/python3 "$here/e2e.py" "$@" ||
    status=$?
  if ((status == 124)); then
    echo "e2e: FAILED: the test did not end within 300 s" >&2
  fi
  return "$status"
}
run 1024x600 "$@"
run 1920x1080 --looks "$@"
