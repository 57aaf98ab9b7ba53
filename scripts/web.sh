#!/usr/bin/env bash
# The web edition: sets up (emscripten, nodejs, python3), builds the page into build/web/ and
# serves it at http://127.0.0.1:8080/ until Ctrl+C.
#
#   scripts/web.sh           set up, build and serve
#   scripts/web.sh --build   set up and build only; build/web/ is the whole site (index.html at
#                            its root), to be copied to any static host
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
serve=1
for arg in "$@"; do
  case $arg in
    --build) serve=0 ;;
    *)
      echo "web.sh: unknown option $arg (--build)" >&2
      exit 2
      ;;
  esac
done
"$root/scripts/setup.sh" --web
# Debian's emscripten runs its JavaScript optimiser under the node on PATH; a node that is not
# Debian's own finds Debian's acorn module only through NODE_PATH.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
emcmake cmake -S "$root" -B "$root/build/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DDETERMINANTI_TESTS=OFF -DDETERMINANTI_WEB_DIR="$root/build/web"
cmake --build "$root/build/wasm" --target determinanti_page
echo "The page is in $root/build/web/ ($(du -sh "$root/build/web" | cut -f1))"
((serve)) || exit 0
echo "Serving the page at http://127.0.0.1:8080/ (Ctrl+C stops)"
exec python3 -m http.server 8080 --bind 127.0.0.1 --directory "$root/build/web"
