#!/usr/bin/env bash
# Sets up, builds and runs the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDETERMINANTI_TESTS=OFF \
  -DDETERMINANTI_UI=OFF -DDETERMINANTI_BENCH=ON
cmake --build build/bench
build/bench/bench/determinant_bench "$@"
