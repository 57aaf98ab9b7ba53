#!/usr/bin/env bash
# Sets up, builds and runs the benchmarks. Fails when the engine is not at least 10 times as fast
# as the by-value recursion at order 10: both are repeated ten times in shuffled order, and the
# fastest repetition of each is compared. Arguments go to the benchmark program after these.
# Then both once more with the software extended type, for their times.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDETERMINANTI_TESTS=OFF \
  -DDETERMINANTI_UI=OFF -DDETERMINANTI_BENCH=ON
cmake --build build/bench
build/bench/bench/determinant_bench --benchmark_repetitions=10 \
  --benchmark_enable_random_interleaving=true "$@"

# The software extended type, which 64-bit ARM uses, in a build of its own: the same bits
# checked first, the times and their ratio shown, no ratio asked.
cmake -S . -B build/bench-soft -G Ninja -DCMAKE_BUILD_TYPE=Release -DDETERMINANTI_TESTS=OFF \
  -DDETERMINANTI_UI=OFF -DDETERMINANTI_BENCH=ON -DDETERMINANTI_SOFT_EXTENDED=ON
cmake --build build/bench-soft
echo "== the software extended type"
build/bench-soft/bench/determinant_bench --benchmark_filter='/10$' --benchmark_repetitions=3
