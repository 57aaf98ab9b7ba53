#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/determinant.h"
#include "platform/bit_cast.h"
#include "platform/exceptions.h"
#include "tests/support/row_name.h"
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
  const double a = 1 + std::ldexp(1.0, -40), c = 1 + std::ldexp(1.0, -39);
  const std::vector<ValueCase> cases = {
      {"order 1 passes the entry through", 1, Make({{-0.1}}), -0.1},
      {"order 1 subnormal untouched", 1, Make({{4.9e-324}}), 4.9e-324},
      {"order 2", 2, Make({{3, 1}, {4, 2}}), 2},
      // Both products are exact in extended precision; as Doubles they would be equal.
      {"order 2 needs extended products", 2, Make({{e8 + 1, e8}, {e8, e8 - 1}}), -1},
      {"order 2 products beyond Double cancel", 2, Make({{1e200, 1e200}, {1e200, 1e200}}), 0},
      // (1 + 2^-40)^2 - (1 + 2^-39) is 2^-80 exactly; rounded to 64 bits, the first product
      // loses it. Exact products or a fused multiply-add would give 2^-80.
      {"order 2 products are rounded to extended", 2, Make({{a, c}, {1, a}}), 0},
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
    EXPECT_EQ(BitCast<std::uint64_t>(got), BitCast<std::uint64_t>(c.expected))
        << c.name << ": got " << got;
  }
}

namespace {

// Entries in [-1, 1), so that an order-10 determinant stays far inside the Double range.
TMatrix Random(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-1, 1);
  TMatrix m;
  for (double& v : m) v = dist(rng);
  return m;
}

struct Entry {
  int r, c;
  double v;
};

TMatrix With(TMatrix m, std::initializer_list<Entry> entries) {
  for (const Entry& e : entries) At(m, e.r, e.c) = e.v;
  return m;
}

// Row 0 holds only t at column 9; below it 1e10 on the subdiagonal. The minor of (0, 9) is
// 1e90, and the very last store of the computation is t * 1e90.
TMatrix LastStore(double t) {
  TMatrix m{};
  for (int r = 1; r < 10; ++r) At(m, r, r - 1) = 1e10;
  At(m, 0, 9) = t;
  return m;
}

struct OverflowCase {
  const char* name;
  int n;
  TMatrix a;
  bool overflows;
};
void PrintTo(const OverflowCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

// Each row runs alone as StoresBeyondTheDoubleRange/Overflow.IsRaisedWhereTheTextbookRaisesIt/
// <name>.
std::vector<OverflowCase> OverflowCases() {
  const double max = std::numeric_limits<double>::max();
  return {
      {"order-2 result beyond the range", 2, Make({{1e200, 0}, {0, 1e200}}), true},
      // The largest Double plus half an ulp rounds to even, which is beyond it.
      {"order 2, a tie above the largest Double", 2, Make({{max, -0x1p970}, {1, 1}}), true},
      {"order 2, below that tie", 2, Make({{max, -0x1p969}, {1, 1}}), false},
      {"a term finite in extended, beyond the range as a Double", 3,
       Make({{1e300, 1e300, 0}, {0, 1e8, 0}, {0, 0, 1e8}}), true},
      {"a running sum that the next term would bring back", 3,
       Make({{1e308, -1e308, 0}, {1, 1, 1}, {1, 1, 3}}), true},
      {"an overflowed minor times a zero entry", 3, Make({{0, 1, 0}, {1, 1e200, 0}, {1, 0, 1e200}}),
       true},
      // The overflowed minors of columns 8 and 9 enter with both signs: inf - inf is a NaN.
      {"order 10, overflow at order 2", 10, With(Random(1), {{8, 8, 1e200}, {9, 9, 1e200}}), true},
      {"order 10, overflow at order 2 under a row of zeros", 10,
       With(Random(2), {{0, 0, 0},
                        {0, 1, 0},
                        {0, 2, 0},
                        {0, 3, 0},
                        {0, 4, 0},
                        {0, 5, 0},
                        {0, 6, 0},
                        {0, 7, 0},
                        {0, 8, 0},
                        {0, 9, 0},
                        {8, 8, 1e200},
                        {9, 9, 1e200}}),
       true},
      {"order 10, overflow at order 6", 10, With(Random(3), {{4, 0, 1e160}, {5, 1, 1e160}}), true},
      {"order 10, overflow at the last store only", 10, LastStore(1e300), true},
      {"order 10, the last store just inside the range", 10, LastStore(1e200), false},
  };
}

// Every case is also run through the textbook recursion, which checks each store on its own:
// the engine must raise the error exactly where that does, and otherwise give its bits.
class Overflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(Overflow, IsRaisedWhereTheTextbookRaisesIt) {
  const OverflowCase& c = GetParam();
  bool textbookOverflows = false;
  double want = 0;
  try {
    want = TextbookDeterminant(c.n, c.a);
  } catch (const EOverflow&) {
    textbookOverflows = true;
  }
  ASSERT_EQ(textbookOverflows, c.overflows) << "the case is not what it says";
  std::uint64_t calls = 0;
  if (c.overflows) {
    EXPECT_THROW(Determinant(c.n, c.a), EOverflow);
    EXPECT_THROW(DeterminantCountingCalls(c.n, c.a, calls), EOverflow);
  } else {
    EXPECT_EQ(BitCast<std::uint64_t>(Determinant(c.n, c.a)), BitCast<std::uint64_t>(want));
    EXPECT_EQ(BitCast<std::uint64_t>(DeterminantCountingCalls(c.n, c.a, calls)),
              BitCast<std::uint64_t>(want));
  }
}

INSTANTIATE_TEST_SUITE_P(StoresBeyondTheDoubleRange, Overflow, ::testing::ValuesIn(OverflowCases()),
                         RowNamed());

}  // namespace

// The error does not come from the processor's sticky flags: flags that the caller raised
// before make no error, and they are still raised afterwards.
TEST(Determinant, LeavesTheCallersFloatingPointFlagsAlone) {
#ifndef FE_OVERFLOW
  GTEST_SKIP() << "this processor keeps no floating-point exception flags (WebAssembly)";
#else
  const int flags = FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO;
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(flags);
  EXPECT_EQ(Determinant(3, Make({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}})), -3);
  EXPECT_EQ(std::fetestexcept(flags), flags);
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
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
      ASSERT_EQ(BitCast<std::uint64_t>(got), BitCast<std::uint64_t>(want))
          << "order " << n << " trial " << trial;
    }
  }
}

// Where the entries or the minors leave the range that the software arithmetic's shortcut
// takes (from 2^450 on, and below 2^-450), steps and whole determinants go the general way;
// and small integers make exact cancellations, zero minors and ties. The outcome, a value or
// the overflow error, is the textbook recursion's in every case.
TEST(Determinant, MatchesTheTextbookRecursionAtTheEdgesOfTheFastRange) {
  struct Band {
    const char* name;
    int minExponent, maxExponent;
    int mantissaBits;
  };
  const std::vector<Band> bands = {
      {"minors above the range", 200, 240, 53},
      {"minors below the range", -240, -200, 53},
      {"entries astride the range's ends", 440, 460, 53},
      {"small integers", 0, 3, 3},
      {"few bits, wide exponents", -40, 40, 4},
  };
  std::mt19937_64 rng(7);
  for (const Band& band : bands) {
    for (int n = 2; n <= 6; ++n) {
      for (int trial = 0; trial < 20; ++trial) {
        TMatrix a;
        for (double& v : a) {
          const auto m = static_cast<double>(rng() >> (64 - band.mantissaBits));
          const int e = band.minExponent +
                        static_cast<int>(rng() % (band.maxExponent - band.minExponent + 1));
          v = std::ldexp(rng() % 2 ? -m : m, e - band.mantissaBits);
        }
        std::string want, got;
        try {
          want = std::to_string(BitCast<std::uint64_t>(TextbookDeterminant(n, a)));
        } catch (const EOverflow&) {
          want = "EOverflow";
        }
        try {
          got = std::to_string(BitCast<std::uint64_t>(Determinant(n, a)));
        } catch (const EOverflow&) {
          got = "EOverflow";
        }
        ASSERT_EQ(got, want) << band.name << ", order " << n << ", trial " << trial;
      }
    }
  }
}

// The same bits on every processor: the results that the x87 unit gives, checked in the
// build with the software extended type and on 64-bit ARM. The matrix is made from integers
// alone, since the library's real-number distributions differ between processors (they
// compute in long double) and its integer engines do not.
TEST(Determinant, GivesTheX87BitsOnEveryProcessor) {
  std::mt19937_64 rng(2026);
  TMatrix a;
  for (double& v : a) {
    const auto mantissa = static_cast<std::int64_t>(rng() >> 11) - (std::int64_t{1} << 52);
    v = std::ldexp(static_cast<double>(mantissa), static_cast<int>(rng() % 61) - 30 - 52);
  }
  const std::uint64_t expected[MaxOrder] = {
      0xbf875c496011c448,  // 1: -0.011406491512589892
      0x41181927d131a6d6,  // 2: 394825.95429096872
      0x41a1055e6d30623b,  // 3: 142782262.59449944
      0x4283c8830872bfe4,  // 4: 2718989094487.9863
      0x4543df207ad5a8f5,  // 5: 4.8046554890669314e+25
      0x47f72131be4fdc65,  // 6: 4.9191357784835084e+38
      0xc9631f20147c16c3,  // 7: -3.4114044472045941e+45
      0xcaa299b7ac23dc32,  // 8: -3.4796289397477611e+51
      0xcc702607341e2bbd,  // 9: -1.6218572003429925e+60
      0xcdf5618fc3ee923a,  // 10: -3.6027082121274502e+67
  };
  for (int n = 1; n <= MaxOrder; ++n) {
    EXPECT_EQ(BitCast<std::uint64_t>(Determinant(n, a)), expected[n - 1]) << "order " << n;
  }
}
