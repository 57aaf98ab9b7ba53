#!/usr/bin/env bash
# Sets up, builds and starts the program; arguments go to the program (a data file to open).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDETERMINANTI_TESTS=OFF
cmake --build build/release --target Determinanti
exec build/release/Determinanti "$@"
