// The determinant's two steps through the Double unit give the bits of the extended type,
// which here is the x87 unit itself, or the software type where the build forces it: on the
// edges of the shortcut (ties, powers of two, cancellation, the range's ends, zeros' signs)
// and on many random operands made to meet those edges often.
#include "platform/extended_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/bit_cast.h"
#include "platform/double.h"
#include "platform/exceptions.h"

namespace {

// The bits of a step's result, or nothing for EOverflow.
template <class F>
std::optional<std::uint64_t> Outcome(F f) {
  try {
    return BitCast<std::uint64_t>(f());
  } catch (const EOverflow&) {
    return std::nullopt;
  }
}

std::optional<std::uint64_t> ExpectedDifference(double a, double b, double c, double d) {
  return Outcome([&] { return ToDouble(Extended(a) * Extended(b) - Extended(c) * Extended(d)); });
}
std::optional<std::uint64_t> FastDifference(double a, double b, double c, double d) {
  return Outcome([&] { return DifferenceOfProducts(Split(a), Split(b), Split(c), Split(d)); });
}
std::optional<std::uint64_t> ExpectedProductPlus(double d, double e, double sum) {
  return Outcome([&] { return ToDouble(Extended(d) * Extended(e) + Extended(sum)); });
}
std::optional<std::uint64_t> FastProductPlus(double d, double e, double sum) {
  return Outcome([&] { return ProductPlus(d, Split(e), sum); });
}

std::string Show(std::optional<std::uint64_t> r) {
  if (!r) return "EOverflow";
  return std::to_string(BitCast<double>(*r)) + " (0x" + [&] {
    char buf[17];
    for (int i = 0; i < 16; ++i) buf[i] = "0123456789abcdef"[(*r >> (60 - 4 * i)) & 15];
    buf[16] = 0;
    return std::string(buf);
  }() + ")";
}

const double kMax = std::numeric_limits<double>::max();

}  // namespace

TEST(ExtendedSteps, GiveTheExtendedBitsAtTheEdgesOfTheShortcut) {
  const double u32 = 0x1p-32, u52 = 0x1p-52, u53 = 0x1p-53;
  struct Case {
    const char* name;
    double a, b, c, d;  // a * b - c * d, and a * b + c as the other step
  };
  const std::vector<Case> cases = {
      {"the product's rest a tie at the extended place, to even", 1 + u32, 1 + u32, 0, 1},
      {"the same tie, rounded up to even", 1 + 3 * u32, 1 + u32, 0, 1},
      {"rounded to extended onto a Double tie: to even, not up", 1 + u53 + 0x1p-70, 1, 0, 0},
      {"extended products exact, as Doubles equal", 1e8 + 1, 1e8 - 1, 1e8, 1e8},
      {"products rounded to extended before the difference", 1 + 0x1p-40, 1 + 0x1p-40, 1 + 0x1p-39,
       1},
      {"a product just above a power of two", 1 + u52, 2 - u52, 1, 0x1p-60},
      {"a product just below a power of two", 1 - u53, 1 - u53, -0x1p-80, 1},
      {"a product just below a power of two, a Double above it", 0x1.0000008996c7ep+0,
       0x1.fffffeecd270dp-1, 0, 1},
      {"the same product less what brings it to a Double tie", 0x1.0000008996c7ep+0,
       0x1.fffffeecd270dp-1, 0x1.07p-55, 1},
      {"the same product less a near one, the difference on a Double tie", 0x1.0000008996c7ep+0,
       0x1.fffffeecd270dp-1, 0x1.ff7ffffffff04p-1, 0x1.000000000007ep+0},
      {"a difference just below a power of two", 2, 1, 0x1p-60 + 0x1p-100, 1},
      {"a difference that is a power of two with a rest", 1 + 0x1p-30, 1 + 0x1p-30, 0x1p-29, 1},
      {"exact cancellation is +0", 0.1, 0.3, 0.3, 0.1},
      {"cancellation to the product's rest", 1 + 0x1p-30, 1 - 0x1p-30, 1, 1},
      {"cancellation to a few bits", 1 + u52, 1 + u52, 1 + 2 * u52, 1},
      {"-0 - +0 is -0", -0.0, 1, 0, 1},
      {"-0 - -0 is +0", -0.0, 1, -0.0, 1},
      {"+0 - -0 is +0", 0.0, 1, 0, -1},
      {"products 2^80 apart", 3, 1 + u52, 0x1p-80 + 0x1p-130, 1 + u52},
      {"the largest products", 0x1p450, 0x1.fffffffffffffp450, 0x1p450, 0x1p449},
      {"the smallest products", 0x1p-450, 0x1.0000000000001p-450, 0x1p-450, 0x1p-450},
      {"a difference far below the smallest normal Double", 0x1p-450, 0x1p-450,
       0x1.0000000000001p-450, 0x1p-450},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(FastDifference(c.a, c.b, c.c, c.d)),
              Show(ExpectedDifference(c.a, c.b, c.c, c.d)))
        << c.name;
    EXPECT_EQ(Show(FastProductPlus(c.a, c.b, c.c)), Show(ExpectedProductPlus(c.a, c.b, c.c)))
        << "plus: " << c.name;
    EXPECT_EQ(Show(FastProductPlus(c.a, c.b, -c.c * c.d)),
              Show(ExpectedProductPlus(c.a, c.b, -c.c * c.d)))
        << "plus the other product: " << c.name;
  }
#ifdef DETERMINANTI_EXTENDED_STEP_PAIRS
  // In two lanes, each case beside itself and beside the next one.
  for (std::size_t k = 0; k < 2 * cases.size(); ++k) {
    const Case& c = cases[k / 2];
    const Case& n = cases[(k / 2 + k % 2) % cases.size()];
    double out0, out1, sum0 = c.c, sum1 = n.c;
    DifferenceOfProductsPair(Split(c.a), Split(c.b), Split(c.c), Split(c.d), Split(n.a), Split(n.b),
                             Split(n.c), Split(n.d), out0, out1);
    ProductPlusPair(c.a, Split(c.b), sum0, n.a, Split(n.b), sum1);
    EXPECT_EQ(Show(BitCast<std::uint64_t>(out0)), Show(ExpectedDifference(c.a, c.b, c.c, c.d)))
        << "paired: " << c.name;
    EXPECT_EQ(Show(BitCast<std::uint64_t>(out1)), Show(ExpectedDifference(n.a, n.b, n.c, n.d)))
        << "paired: " << n.name;
    EXPECT_EQ(Show(BitCast<std::uint64_t>(sum0)), Show(ExpectedProductPlus(c.a, c.b, c.c)))
        << "paired plus: " << c.name;
    EXPECT_EQ(Show(BitCast<std::uint64_t>(sum1)), Show(ExpectedProductPlus(n.a, n.b, n.c)))
        << "paired plus: " << n.name;
  }
#endif

  struct PlusCase {
    const char* name;
    double d, e, sum;
  };
  const std::vector<PlusCase> plus = {
      {"a subnormal sum and a zero product", 0.0, 3, 0x1p-1070},
      {"a subnormal sum and a product that cancels it", 0x1p-1070, 1, -0x1p-1070},
      {"a product below the subnormals on a normal sum", 0x1p-600, 0x1p-450, 0x1p-1020},
      {"a sum near the smallest normal Double", 0x1p-460, 0x1p-450, -0x1.0000000000001p-910},
      {"a product beyond the Double range", 1e300, 1e10, 1},
      {"a sum that rounds to the largest Double", 0x1p450, 0x1p-480, kMax},
      {"a sum at the tie above the largest Double", 0x1p520, 0x1p450, kMax},
      {"a sum just below that tie", 0x1p520, 0x1.fffffffffffffp449, kMax},
      {"a minor beyond the split's range", 0x1p600, 0x1p100, 1},
      {"a minor below the split's range", 0x1p-600, 0x1p100, 1},
      {"-0 + -0 is -0", -0.0, 5, -0.0},
      {"-0 + +0 is +0", -0.0, 5, 0.0},
      {"+0 * -1 + -0 is -0", 0.0, -1, -0.0},
  };
  for (const PlusCase& c : plus) {
    EXPECT_EQ(Show(FastProductPlus(c.d, c.e, c.sum)), Show(ExpectedProductPlus(c.d, c.e, c.sum)))
        << c.name;
  }
  // The signs of zero and the overflow, stated, not only compared.
  EXPECT_EQ(BitCast<std::uint64_t>(DifferenceOfProducts(Split(-0.0), Split(1), Split(0), Split(1))),
            BitCast<std::uint64_t>(-0.0));
  EXPECT_EQ(BitCast<std::uint64_t>(ProductPlus(-0.0, Split(5), 0.0)), 0u);
  EXPECT_EQ(DifferenceOfProducts(Split(1e8 + 1), Split(1e8 - 1), Split(1e8), Split(1e8)), -1);
  EXPECT_THROW(ProductPlus(0x1p520, Split(0x1p450), kMax), EOverflow);
}

namespace {

// Operands that meet the shortcut's edges often: few significant bits (exact products and
// ties), powers of two and their neighbours, near copies of each other (cancellation), zeros
// of both signs, and exponents around the split's range.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : rng_(seed) {}
  double Next(int exponentSpan) {
    const std::uint64_t kind = rng_() % 8;
    const int exponent = static_cast<int>(rng_() % (2 * exponentSpan + 1)) - exponentSpan;
    const double sign = rng_() % 2 ? -1.0 : 1.0;
    switch (kind) {
      case 0:
        return sign * 0.0;
      case 1: {  // a power of two, or a few last places off one
        const int off = static_cast<int>(rng_() % 7) - 3;
        return sign * std::ldexp(1.0 + off * 0x1p-52, exponent);
      }
      case 2: {  // few significant bits
        const int bits = 1 + static_cast<int>(rng_() % 20);
        const auto m = static_cast<double>((rng_() >> (64 - bits)) | 1);
        return sign * std::ldexp(m, exponent - bits);
      }
      case 3:  // a near copy of the last one
        return std::nextafter(last_, rng_() % 2 ? 0.0 : 1e300) * (rng_() % 2 ? -1.0 : 1.0);
      default: {  // all 53 bits
        const auto m = static_cast<double>((rng_() >> 11) | (std::uint64_t{1} << 52));
        return last_ = sign * std::ldexp(m, exponent - 53);
      }
    }
  }
  std::uint64_t Raw() { return rng_(); }

 private:
  std::mt19937_64 rng_;
  double last_ = 1;
};

}  // namespace

TEST(ExtendedSteps, AgreeWithTheExtendedTypeOnRandomOperands) {
  Operands ops(18);
  // The operands before, for the two-lane steps: each lane must give its one-lane result,
  // whether the other lane takes the shortcut or not.
  struct Set {
    double a, b, c, d, sum;
    bool difference, plus;
  } last{};
  for (int i = 0; i < 400000; ++i) {
    // Mostly near each other's size, where the sums cancel and tie; now and then anywhere in
    // the split's range and beyond it.
    const int span = i % 16 == 0 ? 470 : 4;
    double a = ops.Next(span), b = ops.Next(span), c = ops.Next(span), d = ops.Next(span);
    // A place near the last extended place of a * b, where an addend decides a tie.
    const int tiePlace =
        std::ilogb(a * b == 0 ? 1.0 : a * b) - 64 + static_cast<int>(ops.Raw() % 5) - 2;
    const double nearTie =
        std::ldexp(1.0 + (static_cast<int>(ops.Raw() % 7) - 3) * 0x1p-52, tiePlace);
    switch (ops.Raw() % 4) {
      case 0:  // c * d near a * b: cancellation
        c = a;
        d = std::nextafter(b, ops.Raw() % 2 ? 0.0 : 1e300);
        break;
      case 1:  // c * d half the last place of a * b, or just off it
        c = ops.Raw() % 2 ? nearTie : -nearTie;
        d = 1.0 + (static_cast<int>(ops.Raw() % 5) - 2) * 0x1p-52;
        break;
    }
    if (Splittable(a) && Splittable(b) && Splittable(c) && Splittable(d)) {
      ASSERT_EQ(Show(FastDifference(a, b, c, d)), Show(ExpectedDifference(a, b, c, d)))
          << std::hexfloat << a << " * " << b << " - " << c << " * " << d;
    }
    // The sum is a Double of any size: often near the product, for cancellation, or near half
    // its last extended place.
    double sum = c * d;
    switch (ops.Raw() % 4) {
      case 0:
        sum = -(a * b);
        break;
      case 1:
        sum = std::ldexp(c, static_cast<int>(ops.Raw() % 2200) - 1100);
        break;
      case 2:
        sum = ops.Raw() % 2 ? nearTie : -nearTie;
        break;
    }
    if (std::isfinite(sum) && Splittable(b)) {
      ASSERT_EQ(Show(FastProductPlus(a, b, sum)), Show(ExpectedProductPlus(a, b, sum)))
          << std::hexfloat << a << " * " << b << " + " << sum;
    }
    const Set set{a,
                  b,
                  c,
                  d,
                  sum,
                  Splittable(a) && Splittable(b) && Splittable(c) && Splittable(d),
                  std::isfinite(sum) && Splittable(b)};
#ifdef DETERMINANTI_EXTENDED_STEP_PAIRS
    const auto both = [](auto f, auto g) {
      const std::string x = Show(f()), y = Show(g());
      return x == "EOverflow" || y == "EOverflow" ? std::string("EOverflow") : x + " " + y;
    };
    if (set.difference && last.difference) {
      double out0, out1;
      DifferenceOfProductsPair(Split(last.a), Split(last.b), Split(last.c), Split(last.d), Split(a),
                               Split(b), Split(c), Split(d), out0, out1);
      ASSERT_EQ(Show(BitCast<std::uint64_t>(out0)) + " " + Show(BitCast<std::uint64_t>(out1)),
                both([&] { return ExpectedDifference(last.a, last.b, last.c, last.d); },
                     [&] { return ExpectedDifference(a, b, c, d); }))
          << std::hexfloat << last.a << " * " << last.b << " - " << last.c << " * " << last.d
          << " beside " << a << " * " << b << " - " << c << " * " << d;
    }
    if (set.plus && last.plus) {
      std::string got;
      try {
        double sum0 = last.sum, sum1 = sum;
        ProductPlusPair(last.a, Split(last.b), sum0, a, Split(b), sum1);
        got = Show(BitCast<std::uint64_t>(sum0)) + " " + Show(BitCast<std::uint64_t>(sum1));
      } catch (const EOverflow&) {
        got = "EOverflow";
      }
      ASSERT_EQ(got, both([&] { return ExpectedProductPlus(last.a, last.b, last.sum); },
                          [&] { return ExpectedProductPlus(a, b, sum); }))
          << std::hexfloat << last.a << " * " << last.b << " + " << last.sum << " beside " << a
          << " * " << b << " + " << sum;
    }
#endif
    last = set;
  }
}
