#!/usr/bin/env bash
# The web edition's tests: the core's unit tests compiled to WebAssembly and run under node,
# then the page built as scripts/web.sh --build builds it and used in headless Chromium, with
# npm's packages as the lock file pins them.
#
#   tests/web/web_test.sh [SCREENSHOTS]     (default build/test/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
shots=$(realpath -m "${1:-$root/build/test/screenshots}")
cd "$root"
# Debian's emscripten runs its optimiser under the node on PATH, which finds Debian's acorn
# module only through NODE_PATH when it is not Debian's own node.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
jobs=${JOBS:-$(nproc)}

echo "-- the core's unit tests in WebAssembly, under node"
emcmake cmake -S . -B build/wasm-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DDETERMINANTI_WERROR=ON \
  -DDETERMINANTI_WEB_DIR="$root/build/wasm-test/site"
cmake --build build/wasm-test -j "$jobs"
ctest --test-dir build/wasm-test --output-on-failure -j "$jobs"

echo "-- the page in headless Chromium"
scripts/web.sh --build
npm ci --prefix tests/web --no-audit --no-fund
node tests/web/page_test.mjs build/web "$shots"
