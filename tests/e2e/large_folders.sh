#!/usr/bin/env bash
# The real-window test of the folder views on a folder of 100,000 files and beside a hung
# mount (large_folders.py says what it checks).
#
#   tests/e2e/large_folders.sh PROGRAM
#
# Needs root (it mounts a FUSE file system), cc and libfuse3-dev, fuse3, python3-xlib and what
# the real-window test needs (scripts/setup.sh --test installs them). Ends within five
# minutes either way.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

missing=()
for tool in Xvfb xdotool import dbus-run-session /usr/libexec/at-spi-bus-launcher cc \
            pkg-config fusermount3; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
/usr/bin/python3 -c 'import pyatspi, Xlib' 2>/dev/null || missing+=("python3-pyatspi python3-xlib")
pkg-config --exists fuse3 2>/dev/null || missing+=("libfuse3-dev")
[[ -e /dev/fuse ]] || missing+=("/dev/fuse")
if ((${#missing[@]})); then
  echo "large_folders: FAILED: missing ${missing[*]} (scripts/setup.sh --test)" >&2
  exit 1
fi

status=0
timeout -k 10 300 "$here/with_xvfb.sh" --size 1280x1024 /usr/bin/python3 \
  "$here/large_folders.py" "$@" || status=$?
if ((status == 124)); then
  echo "large_folders: FAILED: the test did not end within 300 s" >&2
fi
exit "$status"
