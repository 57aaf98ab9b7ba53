// Order-10 determinant: the engine against the textbook recursion that copies the whole
// matrix at every call. Both must give the same bits; that is checked before timing.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "engine/determinant.h"
#include "tests/support/textbook_determinant.h"

namespace {

TMatrix RandomMatrix() {
  std::mt19937_64 rng(2026);
  std::uniform_real_distribution<double> dist(-10, 10);
  TMatrix a;
  for (double& v : a) v = dist(rng);
  return a;
}

const TMatrix kInput = RandomMatrix();

void BM_Determinant(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Determinant(n, kInput));
}

void BM_ByValueReference(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(TextbookDeterminant(n, kInput));
}

BENCHMARK(BM_Determinant)->Arg(10)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByValueReference)->Arg(10)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int n = 1; n <= MaxOrder; ++n) {
    const double fast = Determinant(n, kInput);
    const double slow = TextbookDeterminant(n, kInput);
    if (std::bit_cast<std::uint64_t>(fast) != std::bit_cast<std::uint64_t>(slow)) {
      std::fprintf(stderr, "order %d: engine %.17g, textbook %.17g differ\n", n, fast, slow);
      return EXIT_FAILURE;
    }
  }
  std::printf("identical bits at orders 1 to %d\n", MaxOrder);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return EXIT_SUCCESS;
}
