// Order-10 determinant times without Google Benchmark, so that the same program runs natively
// and under node: the fastest of several runs, for a random matrix and for the all-zero one
// (whose time must be the same: the cost depends on the order alone), and the random result's
// bits, which every build must print alike.
//   determinant_timing -> "random <ms> 0x42168aa4c733c035" and "zero <ms> 0x0000000000000000"
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

#include "engine/determinant.h"
#include "platform/bit_cast.h"

namespace {

// From the integer engine only: the library's real-number distributions differ between
// processors.
TMatrix RandomMatrix() {
  std::mt19937_64 rng(2026);
  TMatrix a;
  for (double& v : a) {
    v = static_cast<double>(static_cast<std::int64_t>(rng() >> 11) - (std::int64_t{1} << 52)) *
        0x1p-52 * 10;
  }
  return a;
}

void Time(const char* name, const TMatrix& a) {
  double fastest = 1e300, result = 0;
  for (int run = 0; run < 15; ++run) {
    const auto start = std::chrono::steady_clock::now();
    result = Determinant(MaxOrder, a);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    fastest = std::min(fastest, took.count());
  }
  std::printf("%s %.3f 0x%016llx\n", name, fastest,
              static_cast<unsigned long long>(BitCast<std::uint64_t>(result)));
}

}  // namespace

int main() {
  Time("random", RandomMatrix());
  Time("zero", TMatrix{});
  return 0;
}
