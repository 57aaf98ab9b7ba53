#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "engine/determinant.h"
#include "platform/exceptions.h"
#include "tests/support/textbook_determinant.h"

namespace {

TMatrix Make(std::initializer_list<std::initializer_list<double>> rows, double fill = 0.0) {
  TMatrix m;
  m.fill(fill);
  int r = 0;
  for (const auto& row : rows) {
    int c = 0;
    for (double v : row) At(m, r, c++) = v;
    ++r;
  }
  return m;
}

TMatrix Identity(int n) {
  TMatrix m{};
  for (int i = 0; i < n; ++i) At(m, i, i) = 1.0;
  return m;
}

struct ValueCase {
  const char* name;
  int n;
  TMatrix a;
  double expected;
};

}  // namespace

TEST(Determinant, Values) {
  const double e8 = 1e8;
  const std::vector<ValueCase> cases = {
      {"order 1 passes the entry through", 1, Make({{-0.1}}), -0.1},
      {"order 1 subnormal untouched", 1, Make({{4.9e-324}}), 4.9e-324},
      {"order 2", 2, Make({{3, 1}, {4, 2}}), 2},
      // Both products are exact in extended precision; as Doubles they would be equal.
      {"order 2 needs extended products", 2, Make({{e8 + 1, e8}, {e8, e8 - 1}}), -1},
      {"order 2 products beyond Double cancel", 2, Make({{1e200, 1e200}, {1e200, 1e200}}), 0},
      {"order 3", 3, Make({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}), -3},
      {"first row of zeros", 4, Make({{0, 0, 0, 0}, {1, 2, 3, 4}, {5, 6, 7, 9}, {1, 1, 2, 3}}), 0},
      {"identity of order 10", 10, Identity(10), 1},
      {"order 0 reads nothing", 0, Make({{7}}), 0},
      {"negative order reads nothing", -3, Make({{7}}), 0},
      // Entries outside the leading block, left by a larger matrix, change nothing.
      {"old entries outside the block", 3,
       Make({{1, 2, 3, 9, 9}, {4, 5, 6, 9, 9}, {7, 8, 10, 9, 9}, {9, 9, 9, 9, 9}}, 9.0), -3},
  };
  for (const auto& c : cases) {
    const double got = Determinant(c.n, c.a);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(c.expected))
        << c.name << ": got " << got;
  }
}

TEST(Determinant, StoresBeyondTheDoubleRangeRaiseOverflow) {
  // The order-2 result 1e400 is stored; so is a running sum.
  EXPECT_THROW(Determinant(2, Make({{1e200, 0}, {0, 1e200}})), EOverflow);
  EXPECT_THROW(Determinant(3, Make({{1e300, 1e300, 0}, {0, 1e8, 0}, {0, 0, 1e8}})), EOverflow);
  // A running sum that overflows while the next term would bring it back still stops.
  EXPECT_THROW(Determinant(3, Make({{1e308, -1e308, 0}, {1, 1, 1}, {1, 1, 3}})), EOverflow);
}

TEST(Determinant, LeavesTheCallersMatrixUnchanged) {
  const TMatrix before = Make({{1, 2, 3, 4}, {5, 6, 7, 8}, {2, 6, 4, 8}, {3, 1, 1, 2}}, 0.5);
  TMatrix a = before;
  std::uint64_t calls = 0;
  Determinant(4, a);
  DeterminantCountingCalls(4, a, calls);
  EXPECT_EQ(a, before);
}

TEST(Determinant, CallCountDependsOnlyOnTheOrder) {
  // C(1) = C(2) = 1, C(n) = 1 + n C(n - 1).
  const std::uint64_t expected[] = {0, 1, 1, 4, 17, 86, 517, 3620, 28961, 260650, 2606501};
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> dist(-5, 5);
  for (int n = 1; n <= MaxOrder; ++n) {
    TMatrix random;
    for (double& v : random) v = dist(rng);
    TMatrix zeroRow = random;
    for (int c = 0; c < n; ++c) At(zeroRow, 0, c) = 0.0;
    for (const TMatrix& a : {random, zeroRow, TMatrix{}}) {
      std::uint64_t calls = 0;
      DeterminantCountingCalls(n, a, calls);
      EXPECT_EQ(calls, expected[n]) << "order " << n;
    }
  }
}

TEST(Determinant, MatchesTheTextbookRecursionBitForBit) {
  std::mt19937_64 rng(42);
  // Wide magnitudes and cancellation make every rounding visible.
  std::uniform_real_distribution<double> mantissa(-1, 1);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int n = 1; n <= 9; ++n) {
    for (int trial = 0; trial < (n <= 6 ? 200 : 5); ++trial) {
      TMatrix a;
      for (double& v : a) v = std::ldexp(mantissa(rng), exponent(rng));
      const double got = Determinant(n, a);
      const double want = TextbookDeterminant(n, a);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
          << "order " << n << " trial " << trial;
    }
  }
}
