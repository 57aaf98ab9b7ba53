#!/usr/bin/env bash
# The program on a desktop: under a window manager (openbox) with an accessibility event
# listener, on a 1024 x 600 screen (every check) and an 800 x 600 one (the frame).
#
#   tests/e2e/desktop.sh PROGRAM
#
# Needs what e2e.sh needs, and openbox, xprop and xwininfo (scripts/setup.sh --test).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in openbox xprop xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "desktop: FAILED: $tool is missing (scripts/setup.sh --test)" >&2
    exit 1
  fi
done
run() {
  local size=$1
  shift
  local status=0
  timeout -k 10 300 "$here/with_xvfb.sh" --size "$size" /usr/bin/python3 "$here/desktop.py" "$@" ||
    status=$?
  ((status != 124)) || echo "desktop: FAILED: the test did not end within 300 s" >&2
  return "$status"
}
run 1024x600 "$@"
run 800x600 --frame-only "$@"
