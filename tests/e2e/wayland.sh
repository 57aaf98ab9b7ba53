#!/usr/bin/env bash
# The program on Wayland itself, not through XWayland: started in a headless weston with Qt's
# Wayland platform, and given a file that is no data file, so that the error box shows over
# the window at once. What the program says to the compositor (WAYLAND_DEBUG) must show:
#   - the window as an xdg toplevel with the desktop entry's id as its app id and the
#     window's title, drawn (a buffer attached after the compositor's configure);
#   - the error box as a second toplevel, drawn too, whose parent is the window.
#
#   tests/e2e/wayland.sh PROGRAM
#
# Needs weston (with its headless backend) and qt6-wayland. Ends within a minute either way.
set -euo pipefail
program=$(realpath "${1:?usage: wayland.sh PROGRAM}")
here=$(cd "$(dirname "$0")" && pwd)
appId=org.example.determinanti
title="Calculul Determinantilor"

for tool in weston python3; do
  command -v "$tool" >/dev/null || {
    echo "wayland: FAILED: no $tool (scripts/setup.sh --test)" >&2
    exit 1
  }
done

work=$(mktemp -d)
weston=""
app=""
cleanup() {
  [[ -n $app ]] && kill "$app" 2>/dev/null
  [[ -n $weston ]] && kill "$weston" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
runtime=$work/runtime
mkdir -m 700 "$runtime"
printf 'no data here\n' >"$work/not-data.txt"

# --idle-time=0: the headless output never blanks while the program waits.
XDG_RUNTIME_DIR=$runtime timeout 60 weston --backend=headless-backend.so --socket=wayland-test \
  --idle-time=0 --width=1024 --height=768 --log="$work/weston.log" &
weston=$!
for _ in $(seq 100); do
  [[ -S $runtime/wayland-test ]] && break
  kill -0 "$weston" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -S $runtime/wayland-test ]]; then
  echo "wayland: FAILED: weston did not start:" >&2
  cat "$work/weston.log" >&2
  exit 1
fi

# The window system's words only: no X display to fall back on.
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland \
  WAYLAND_DEBUG=client timeout 40 "$program" "$work/not-data.txt" 2>"$work/program.log" &
app=$!

# Until both toplevels are drawn, the program ends, or 30 s pass.
status=1
for _ in $(seq 300); do
  if python3 "$here/wayland_windows.py" "$work/program.log" "$appId" "$title" >"$work/result" 2>&1; then
    status=0
    break
  fi
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if ((status != 0)); then
  echo "wayland: FAILED: $(cat "$work/result")" >&2
  if ! kill -0 "$app" 2>/dev/null; then
    echo "wayland: the program ended; its last words:" >&2
    grep -v '^\[' "$work/program.log" | tail -n 20 >&2 || true
  fi
  exit 1
fi
cat "$work/result"
echo "wayland: PASS"
