#!/usr/bin/env bash
# Runs a command inside a private X server and a private session bus, then stops both.
#
#   tests/e2e/with_xvfb.sh [--size WIDTHxHEIGHT] COMMAND [ARG...]
#
# The screen is 1280 x 1024 unless --size gives another.
#
# The server takes the first free display number (Xvfb -displayfd), so several runs can share
# a machine; the command sees DISPLAY and DBUS_SESSION_BUS_ADDRESS of its own. Giving every
# program a session bus also keeps libdbus from autolaunching a stray bus on the X display.
# The command's exit status is this script's.
set -euo pipefail

size=1280x1024
if [[ "${1:-}" == --size ]]; then
  if [[ ! "${2:-}" =~ ^[0-9]+x[0-9]+$ ]]; then
    echo "with_xvfb.sh: --size takes WIDTHxHEIGHT, such as 1024x600" >&2
    exit 2
  fi
  size=$2
  shift 2
fi

for tool in Xvfb dbus-run-session; do
  if ! command -v "$tool" >/dev/null; then
    echo "with_xvfb.sh: $tool is missing (apt-get install xvfb dbus)" >&2
    exit 2
  fi
done

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [[ -n "$xvfb_pid" ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# 24-bit colour; -nolisten tcp keeps it off the network.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" \
  2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "with_xvfb.sh: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 2
  fi
  sleep 0.1
done
if [[ ! -s "$work/display" ]]; then
  echo "with_xvfb.sh: Xvfb gave no display within 10 s" >&2
  exit 2
fi
export DISPLAY=":$(head -n 1 "$work/display")"

status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
