#!/usr/bin/env bash
# Sets up, builds and starts the program; arguments go to the program (a data file to open).
# The program starts in the caller's folder, so a data file named relative to it is found.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DDETERMINANTI_TESTS=OFF
cmake --build "$root/build/release" --target Determinanti
exec "$root/build/release/Determinanti" "$@"
