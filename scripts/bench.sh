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
# The software type as 64-bit ARM computes it, with fused multiply-adds, where this processor
# has them.
names=(x87 software)
runs=("$(build/bench/bench/determinant_timing)" "$(build/bench-soft/bench/determinant_timing)")
if grep -qw fma /proc/cpuinfo; then
  cmake -S . -B build/bench-soft-fma -G Ninja -DCMAKE_BUILD_TYPE=Release -DDETERMINANTI_TESTS=OFF \
    -DDETERMINANTI_UI=OFF -DDETERMINANTI_BENCH=ON -DDETERMINANTI_SOFT_EXTENDED=ON \
    -DCMAKE_CXX_FLAGS=-mfma >/dev/null
  cmake --build build/bench-soft-fma --target determinant_timing
  names+=(software+fma)
  runs+=("$(build/bench-soft-fma/bench/determinant_timing)")
fi
names+=(wasm)
runs+=("$(cd build/bench-wasm/bench && node determinant_timing.js)")
echo "== order 10, fastest of 15 runs, milliseconds (the ratio to x87 in brackets)"
for i in "${!runs[@]}"; do echo "${names[$i]}"; echo "${runs[$i]}"; done | awk '
  NF == 1 { name[++n] = $1; next }
  { t[n, $1] = $2; bits[n, $1] = $3; rows[$1] = 1 }
  END {
    printf "%-8s", "matrix"; for (i = 1; i <= n; i++) printf " %20s", name[i]; print ""
    for (r in rows) {
      printf "%-8s", r
      for (i = 1; i <= n; i++) printf " %12.2f (%5.1f)", t[i, r], t[i, r] / t[1, r]
      print ""
      for (i = 2; i <= n; i++) if (bits[i, r] != bits[1, r]) {
        print "FAIL: " name[i] " gives " bits[i, r] " where x87 gives " bits[1, r]; bad = 1
      }
    }
    exit bad
  }'
