// The two steps of which the determinant is made, for processors without the x87 unit, to
// the last bit of the extended type's:
//   DifferenceOfProducts(a, b, c, d)
//       = ToDouble(Extended(a) * Extended(b) - Extended(c) * Extended(d))
//   ProductPlus(d, e, sum) = ToDouble(Extended(d) * Extended(e) + Extended(sum))
// Through the software extended type each takes some 250 integer operations, with branches on
// the operands' kinds and order that make the time depend on the values. Here the Double unit
// does the work, without a branch on the values: a product of two Doubles is exactly the sum
// of two Doubles, and the extended sum of two such products the sum of three, so each rounding
// to extended becomes the addition and subtraction of a constant whose last place is the
// extended format's last place, and the store into a Double one more addition. That holds for
// operands well inside the Double range (splittable, below); where a product lies just below
// a power of two, or an addend has bits far below the others', a step computes through the
// extended type instead. A store beyond the Double range cannot come from splittable operands.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/bit_cast.h"
#include "platform/double.h"
#include "platform/extended.h"

// A Double and its two halves of 26 significant bits, whose products are exact; made once
// for each entry of the matrix.
struct SplitDouble {
  double value, high, low;
};

namespace extended_steps_internal {

inline std::uint64_t Bits(double x) { return BitCast<std::uint64_t>(x); }
inline double FromBits(std::uint64_t b) { return BitCast<double>(b); }

constexpr std::uint64_t kExponentMask = 0x7ff0000000000000u;
constexpr std::uint64_t kFractionMask = 0x000fffffffffffffu;
constexpr std::uint64_t kPlace = std::uint64_t{1} << 52;  // one in the exponent field

inline std::uint64_t Field(std::uint64_t bits) { return (bits >> 52) & 0x7ff; }
// Flags are words of 0 or 1, combined with & and |: no branch on the values.
inline unsigned IsZero(std::uint64_t bits) { return (bits << 1) == 0; }

// Splittable Doubles: 0 and magnitudes in [2^-450, 2^451). Their products lie far enough
// inside the Double range that the error of a product is itself a Double, exactly.
inline unsigned Splittable(double x) {
  const std::uint64_t b = Bits(x);
  return static_cast<unsigned>(Field(b) - (1023 - 450) < 901) | IsZero(b);
}

inline SplitDouble Split(double x) {
  const double c = 134217729.0 * x;  // 2^27 + 1
  const double high = c - (c - x);
  return {x, high, x - high};
}

// x + y = s + err exactly.
inline void TwoSum(double x, double y, double& s, double& err) {
  s = x + y;
  const double yPart = s - x;
  err = (x - (s - yPart)) + (y - yPart);
}

// a * b - p exactly, for p = a * b rounded to a Double.
inline double ProductError(const SplitDouble& a, const SplitDouble& b, double p) {
#ifdef __FP_FAST_FMA
  return __builtin_fma(a.value, b.value, -p);
#else
  return ((a.high * b.high - p) + a.high * b.low + a.low * b.high) + a.low * b.low;
#endif
}

inline double Abs(double x) { return std::fabs(x); }

// 1.5 * 2^52 times the extended format's last place in the binade of x: |x| without its
// fraction, times 1.5 * 2^-11. Then y + C - C rounds a y well below C to that place, ties to
// even, as C's own last place is that place and C an even multiple of it. 0 for a zero.
inline double RoundingConstant(double x) { return FromBits(Bits(x) & kExponentMask) * 0x1.8p-11; }
inline unsigned PowerOfTwoOrZero(double x) { return (Bits(x) & kFractionMask) == 0; }

// a * b rounded to extended, as high + low exactly (high = a * b rounded to a Double). Where
// high is a power of two and the product not, the product may lie in the binade below, with
// a finer last place: that case is marked in `other`.
inline void ExtendedProduct(const SplitDouble& a, const SplitDouble& b, double& high, double& low,
                            unsigned& other) {
  high = a.value * b.value;
  const double error = ProductError(a, b, high);
  const double c = RoundingConstant(high);
  low = (error + c) - c;
  other |= PowerOfTwoOrZero(high) & (IsZero(Bits(error)) ^ 1);
}

// hi + rest, exactly, rounded to extended and then to a Double, into out; false for the
// `other` cases. hi and rest come from TwoSum, so either the sum cancelled nothing and rest is
// below 2^-51 of it, or it cancelled within a factor of 2, where the TwoSum is exact and the
// rest (the products' low parts) has nothing below the sum's last extended place.
// Either way rest rounds at the last extended place of the binade of v, the sum's nearest
// Double, ties to even, by C - rest - C. The one exception: v a power of two 2^k above the sum,
// whose last place is then half of v's. But such a sum lies in [2^k - 2^(k-54), 2^k), and so
// does its extended rounding on either place, which becomes 2^k as a Double all the same.
inline bool RoundSum(double hi, double rest, unsigned other, double& out) {
  const double v = hi + rest;
  const double c = RoundingConstant(v);
  // hi - (-rest rounded), not hi + (rest rounded): where everything is zero, that is hi with
  // its own sign, as the extended sum of two zeros has it.
  out = hi - ((c - rest) - c);
  return other == 0;
}

// 1 where x and y, both nonzero, are 2^39 apart or more. Nearer, or with a zero, the errors
// of x + y and of the two extended roundings are all multiples of the smaller one's last
// extended place and together below 2^13 of the larger one's last Double place: 53 bits, so
// that their sum is exact in any order.
inline unsigned FarApart(double x, double y) {
  const double mx = Abs(x), my = Abs(y);
  const double small = mx < my ? mx : my, large = mx < my ? my : mx;
  return static_cast<unsigned>(small < large * 0x1p-39) & (IsZero(Bits(small)) ^ 1);
}

[[gnu::noinline, gnu::cold]] inline double SlowDifferenceOfProducts(double a, double b, double c,
                                                                    double d) {
  return ToDouble(Extended(a) * Extended(b) - Extended(c) * Extended(d));
}
[[gnu::noinline, gnu::cold]] inline double SlowProductPlus(double d, double e, double sum) {
  return ToDouble(Extended(d) * Extended(e) + Extended(sum));
}

}  // namespace extended_steps_internal

// The split of x, for the steps below; x must be splittable.
inline SplitDouble Split(double x) { return extended_steps_internal::Split(x); }
inline bool Splittable(double x) { return extended_steps_internal::Splittable(x) != 0; }
inline SplitDouble operator-(const SplitDouble& x) { return {-x.value, -x.high, -x.low}; }

// ToDouble(Extended(a) * Extended(b) - Extended(c) * Extended(d)), for splittable operands.
[[gnu::always_inline]] inline double DifferenceOfProducts(const SplitDouble& a,
                                                          const SplitDouble& b,
                                                          const SplitDouble& c,
                                                          const SplitDouble& d) {
  using namespace extended_steps_internal;
  unsigned other = 0;
  double pHigh, pLow, qHigh, qLow;
  ExtendedProduct(a, b, pHigh, pLow, other);
  ExtendedProduct(c, d, qHigh, qLow, other);
  double hi, e;
  TwoSum(pHigh, -qHigh, hi, e);
  const double rest = (pLow - qLow) + e;  // exact unless the products are far apart
  double out;
  const unsigned inexact = FarApart(pHigh, qHigh);
  if (!RoundSum(hi, rest, other | inexact, out)) [[unlikely]] {
    return SlowDifferenceOfProducts(a.value, b.value, c.value, d.value);
  }
  return out;
}

// ToDouble(Extended(d) * Extended(e.value) + Extended(sum)), for a splittable e.
[[gnu::always_inline]] inline double ProductPlus(double d, const SplitDouble& e, double sum) {
  using namespace extended_steps_internal;
  unsigned other = extended_steps_internal::Splittable(d) ^ 1;
  double pHigh, pLow;
  ExtendedProduct(extended_steps_internal::Split(d), e, pHigh, pLow, other);
  double hi, err;
  TwoSum(pHigh, sum, hi, err);
  const double rest = err + pLow;  // exact unless the product and the sum are far apart
  double out;
  if (!RoundSum(hi, rest, other | FarApart(pHigh, sum), out)) [[unlikely]] {
    return SlowProductPlus(d, e.value, sum);
  }
  return out;
}

// The same two steps for two operand sets at once, in two-lane vectors (SSE2 on x86-64, NEON,
// WebAssembly's SIMD where the build enables it): the determinant evaluates many independent
// minors side by side. Each lane computes exactly what the one-lane step computes, and a lane
// that the shortcut does not take goes the one-lane way. With a fused multiply-add the
// one-lane product is cheaper, and without vector instructions the compiler would only split
// the pairs into lanes again (which measured slower), so pairs are not formed there.
#if !defined(__FP_FAST_FMA) && (defined(__SSE2__) || defined(__wasm_simd128__))
#define DETERMINANTI_EXTENDED_STEP_PAIRS 1

namespace extended_steps_internal {

typedef double Pair __attribute__((vector_size(16)));
typedef std::uint64_t PairBits __attribute__((vector_size(16)));
typedef std::int64_t PairMask __attribute__((vector_size(16)));  // -1 or 0 in each lane

// A cast between vectors of one size keeps the bits.
inline PairBits BitsOf(Pair x) { return (PairBits)x; }
inline Pair PairOf(PairBits b) { return (Pair)b; }
inline PairBits IsZeroMask(PairBits b) { return (PairBits)((b << 1) == 0); }
inline Pair AbsPair(Pair x) { return PairOf(BitsOf(x) & ~(std::uint64_t{1} << 63)); }

inline void TwoSumPair(Pair x, Pair y, Pair& s, Pair& err) {
  s = x + y;
  const Pair yPart = s - x;
  err = (x - (s - yPart)) + (y - yPart);
}

inline Pair RoundingConstantPair(Pair x) { return PairOf(BitsOf(x) & kExponentMask) * 0x1.8p-11; }

// As ExtendedProduct; `other` gets all ones in the lanes of the case marked there.
inline void ExtendedProductPair(Pair a, Pair aHigh, Pair aLow, Pair b, Pair bHigh, Pair bLow,
                                Pair& high, Pair& low, PairBits& other) {
  high = a * b;
  const Pair error = ((aHigh * bHigh - high) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
  const Pair c = RoundingConstantPair(high);
  low = (error + c) - c;
  other |= IsZeroMask(BitsOf(high) << 11) & ~IsZeroMask(BitsOf(error));
}

// As FarApart, all ones in the lanes where x and y are 2^39 apart.
inline PairBits FarApartPair(Pair x, Pair y) {
  const Pair mx = AbsPair(x), my = AbsPair(y);
  const PairBits xSmaller = (PairBits)(mx < my);
  const Pair small = PairOf((BitsOf(mx) & xSmaller) | (BitsOf(my) & ~xSmaller));
  const Pair large = PairOf((BitsOf(my) & xSmaller) | (BitsOf(mx) & ~xSmaller));
  return (PairBits)(small < large * 0x1p-39) & ~IsZeroMask(BitsOf(small));
}

inline Pair RoundSumPair(Pair hi, Pair rest) {
  const Pair v = hi + rest;
  const Pair c = RoundingConstantPair(v);
  return hi - ((c - rest) - c);
}

}  // namespace extended_steps_internal

// out0 = DifferenceOfProducts(a0, b0, c0, d0), out1 = DifferenceOfProducts(a1, b1, c1, d1).
[[gnu::always_inline]] inline void DifferenceOfProductsPair(
    const SplitDouble& a0, const SplitDouble& b0, const SplitDouble& c0, const SplitDouble& d0,
    const SplitDouble& a1, const SplitDouble& b1, const SplitDouble& c1, const SplitDouble& d1,
    double& out0, double& out1) {
  using namespace extended_steps_internal;
  PairBits other = {0, 0};
  Pair pHigh, pLow, qHigh, qLow;
  ExtendedProductPair(Pair{a0.value, a1.value}, Pair{a0.high, a1.high}, Pair{a0.low, a1.low},
                      Pair{b0.value, b1.value}, Pair{b0.high, b1.high}, Pair{b0.low, b1.low}, pHigh,
                      pLow, other);
  ExtendedProductPair(Pair{c0.value, c1.value}, Pair{c0.high, c1.high}, Pair{c0.low, c1.low},
                      Pair{d0.value, d1.value}, Pair{d0.high, d1.high}, Pair{d0.low, d1.low}, qHigh,
                      qLow, other);
  Pair hi, e;
  TwoSumPair(pHigh, -qHigh, hi, e);
  const Pair out = RoundSumPair(hi, (pLow - qLow) + e);
  other |= FarApartPair(pHigh, qHigh);
  out0 = out[0];
  out1 = out[1];
  if ((other[0] | other[1]) != 0) [[unlikely]] {
    out0 = DifferenceOfProducts(a0, b0, c0, d0);
    out1 = DifferenceOfProducts(a1, b1, c1, d1);
  }
}

// sum0 = ProductPlus(d0, e0, sum0), sum1 = ProductPlus(d1, e1, sum1).
[[gnu::always_inline]] inline void ProductPlusPair(double d0, const SplitDouble& e0, double& sum0,
                                                   double d1, const SplitDouble& e1, double& sum1) {
  using namespace extended_steps_internal;
  const Pair d = {d0, d1};
  const Pair c = d * 134217729.0;  // 2^27 + 1
  const Pair dHigh = c - (c - d);
  PairBits other = {extended_steps_internal::Splittable(d0) ^ 1u,
                    extended_steps_internal::Splittable(d1) ^ 1u};
  Pair pHigh, pLow;
  ExtendedProductPair(d, dHigh, d - dHigh, Pair{e0.value, e1.value}, Pair{e0.high, e1.high},
                      Pair{e0.low, e1.low}, pHigh, pLow, other);
  const Pair sum = {sum0, sum1};
  Pair hi, err;
  TwoSumPair(pHigh, sum, hi, err);
  const Pair out = RoundSumPair(hi, err + pLow);
  other |= FarApartPair(pHigh, sum);
  if ((other[0] | other[1]) != 0) [[unlikely]] {
    sum0 = ProductPlus(d0, e0, sum0);
    sum1 = ProductPlus(d1, e1, sum1);
    return;
  }
  sum0 = out[0];
  sum1 = out[1];
}
#endif
