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

# Side by side in one run, at order 10: the x87 unit, the software type natively, and the
# software type compiled to WebAssembly and run under node (as the web edition runs it); a
# random matrix and the all-zero one, whose times agree as the cost depends on the order
# alone. All three builds must give the same bits.
scripts/setup.sh --web
# Debian's emscripten needs its acorn module, which a node other than Debian's finds only here.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
emcmake cmake -S . -B build/bench-wasm -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DDETERMINANTI_TESTS=OFF -DDETERMINANTI_BENCH=ON >/dev/null
cmake --build build/bench-wasm --target determinant_timing
x87=$(build/bench/bench/determinant_timing)
soft=$(build/bench-soft/bench/determinant_timing)
wasm=$(cd build/bench-wasm/bench && node determinant_timing.js)
echo "== order 10, fastest of 15 runs, milliseconds"
paste <(echo "$x87") <(echo "$soft") <(echo "$wasm") | awk '
  BEGIN { printf "%-8s %10s %10s %10s %12s %12s\n", "matrix", "x87", "software", "wasm", "software/x87", "wasm/x87" }
  { printf "%-8s %10.2f %10.2f %10.2f %12.1f %12.1f\n", $1, $2, $5, $8, $5 / $2, $8 / $2
    if ($3 != $6 || $3 != $9) { print "FAIL: the builds give different bits: " $3 " " $6 " " $9; bad = 1 } }
  END { exit bad }'
