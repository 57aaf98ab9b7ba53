#!/usr/bin/env bash
# The program on Wayland itself, not through XWayland: started in a headless weston with Qt's
# Wayland platform. What the program says to the compositor (WAYLAND_DEBUG) must show:
#   - the window as an xdg toplevel with the desktop entry's id as its app id and the
#     window's title, drawn (a buffer attached after the compositor's configure);
#   - given a file that is no data file, the error box as a second toplevel, drawn too, whose
#     parent is the window;
#   - given a data file as a file manager names it, a file:// URL with escapes, no box: the
#     file was found and read (a name decoded wrongly would be a missing file's box).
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

# window PROGRAM_ARGUMENT [--alone]: the program on weston with the argument, until
# wayland_windows.py (with the option) says yes, the program ends, or 30 s pass. With --alone,
# the window must still stand alone two seconds after it was drawn: the error box follows the
# window by a fraction of a second when there is one.
window() {
  local argument=$1 option=${2-} log=$work/program-$RANDOM.log status=1 verdict
  # The window system's words only: no X display to fall back on.
  env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland \
    WAYLAND_DEBUG=client timeout 40 "$program" "$argument" 2>"$log" &
  app=$!
  for _ in $(seq 300); do
    verdict=0
    python3 "$here/wayland_windows.py" "$log" "$appId" "$title" $option >"$work/result" 2>&1 ||
      verdict=$?
    if ((verdict == 0)); then
      status=0
      break
    fi
    ((verdict == 2)) && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  if ((status == 0)) && [[ $option == --alone ]]; then
    sleep 2
    python3 "$here/wayland_windows.py" "$log" "$appId" "$title" --alone >"$work/result" 2>&1 ||
      status=1
  fi
  if ((status != 0)); then
    echo "wayland: FAILED with $argument: $(cat "$work/result")" >&2
    if ! kill -0 "$app" 2>/dev/null; then
      echo "wayland: the program ended; its last words:" >&2
      grep -v '^\[' "$log" | tail -n 20 >&2 || true
    fi
    exit 1
  fi
  cat "$work/result"
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null || true
  app=""
}

window "$work/not-data.txt"
folder="$work/date de proba"
mkdir "$folder"
printf '2\r\n1 2\r\n3 4\r\n' >"$folder/matrice ș.txt"
url=$(python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$folder/matrice ș.txt")
window "$url" --alone
echo "wayland: $url opened without a box"
echo "wayland: PASS"
