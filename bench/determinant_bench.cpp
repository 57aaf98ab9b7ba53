// Order-10 determinant: the engine against the textbook recursion that copies the whole
// matrix at every call. Both must give the same bits; that is checked before timing. The run
// fails when the engine is not at least kRequiredRatio times as fast at order 10 where the x87
// unit computes; with the software extended type the ratio is only shown.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/determinant.h"
#include "platform/extended.h"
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

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The fastest repetition of each: on a shared machine other work only ever adds time, so the
// minimum is the statistic least disturbed by it, and both sides are compared by the same one.
BENCHMARK(BM_Determinant)
    ->Arg(10)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Min);
BENCHMARK(BM_ByValueReference)
    ->Arg(10)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Min);

constexpr double kRequiredRatio = 10;

// Shows the runs as usual and keeps the fastest time of each benchmark, from its single runs
// or from its "min" statistic when only the statistics are shown.
class FastestReporter : public benchmark::ConsoleReporter {
 public:
  FastestReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min") continue;
      const std::string name = run.run_name.str();
      const double t = run.GetAdjustedRealTime();
      auto [it, fresh] = fastest.emplace(name, t);
      if (!fresh) it->second = std::min(it->second, t);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> fastest;
};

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
  // Without a filter both order-10 runs must be there: a renamed benchmark would pass unseen.
  const bool filtered = std::any_of(argv + 1, argv + argc, [](const char* arg) {
    return std::string_view(arg).starts_with("--benchmark_filter");
  });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
  FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto engine = reporter.fastest.find("BM_Determinant/10");
  const auto textbook = reporter.fastest.find("BM_ByValueReference/10");
  if (engine == reporter.fastest.end() || textbook == reporter.fastest.end()) {
    if (filtered) return EXIT_SUCCESS;
    std::fprintf(stderr, "FAIL: no order-10 time of the engine and the by-value recursion\n");
    return EXIT_FAILURE;
  }
  const double ratio = textbook->second / engine->second;
  std::printf("order 10, fastest runs: engine %.3f ms, textbook %.3f ms: %.1f times as fast\n",
              engine->second, textbook->second, ratio);
  if (std::is_same_v<Extended, long double> && ratio < kRequiredRatio) {
    std::fflush(stdout);
    std::fprintf(stderr, "FAIL: the engine must be at least %.0f times as fast at order 10\n",
                 kRequiredRatio);
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
