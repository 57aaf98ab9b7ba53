#!/usr/bin/env bash
# Sets up, builds and runs the benchmarks. Fails when the engine is not at least 10 times as fast
# as the by-value recursion at order 10: both are repeated ten times in shuffled order, and the
# fastest repetition of each is compared. Arguments go to the benchmark program after these.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDETERMINANTI_TESTS=OFF \
  -DDETERMINANTI_UI=OFF -DDETERMINANTI_BENCH=ON
cmake --build build/bench
build/bench/bench/determinant_bench --benchmark_repetitions=10 \
  --benchmark_enable_random_interleaving=true "$@"
