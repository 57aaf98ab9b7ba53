// The 80-bit extended format computed in integers, for compilers whose long double is
// another format (64-bit ARM, MSVC). It gives the bits the x87 unit gives with its
// precision control at 64 bits and rounding to nearest: a 64-bit significand with an
// explicit integer bit, a 15-bit exponent biased by 16383, ties to even, gradual underflow
// into the denormals, overflow to infinity. An invalid operation gives the x87 default NaN
// and a NaN operand passes on, quieted; which of two NaNs passes on is not promised (the x87
// result depends on the order in which a compiler puts the operands), and no NaN ever
// becomes a Double: ToDouble refuses it.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <utility>

#include "platform/bit_cast.h"

// The encoding shared by both implementations: bit 15 of signExponent is the sign, the
// rest the biased exponent; bit 63 of the significand is the integer bit.
struct ExtendedBits {
  std::uint16_t signExponent;
  std::uint64_t significand;
  bool operator==(const ExtendedBits&) const = default;
};

namespace soft_extended_internal {

// Two 64-bit words, high first: the exact products and aligned sums before rounding.
struct Wide {
  std::uint64_t hi;
  std::uint64_t lo;
};

// The full product from four products of 32-bit halves, for compilers without a 128-bit
// integer (MSVC); compiled everywhere so that the tests check it.
constexpr Wide MultiplyByHalves(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLo = a & 0xffffffffu, aHi = a >> 32;
  const std::uint64_t bLo = b & 0xffffffffu, bHi = b >> 32;
  const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
  const std::uint64_t mid = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
  return {hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & 0xffffffffu)};
}

// WebAssembly has the 128-bit integer but no instruction for its product: the compiler calls a
// routine that is slower under node than the four products here.
inline Wide Multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__) && !defined(__wasm__)
  __extension__ typedef unsigned __int128 U128;
  const U128 p = static_cast<U128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  return MultiplyByHalves(a, b);
#endif
}

constexpr int kBias = 16383;
constexpr int kMaxField = 0x7fff;
// A significand s with its top bit set and the exponent field E stand for s * 2^(E - kShift).
constexpr int kShift = kBias + 63;
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

}  // namespace soft_extended_internal

class SoftExtended {
 public:
  constexpr SoftExtended() = default;

  // Not constexpr: the bits of x are read through BitCast, a copy of its bytes.
  explicit SoftExtended(double x) {
    const auto bits = BitCast<std::uint64_t>(x);
    const std::uint16_t sign = (bits >> 63) ? 0x8000 : 0;
    const int field = static_cast<int>(bits >> 52) & 0x7ff;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (field == 0x7ff) {
      *this = fraction == 0 ? Infinity(sign != 0) : DefaultNaN();
      if (fraction != 0) sig_ |= fraction << 11;  // the payload moves along, quieted
      se_ = static_cast<std::uint16_t>(sign | soft_extended_internal::kMaxField);
      return;
    }
    if (field == 0 && fraction == 0) {
      se_ = sign;
      return;
    }
    // Every Double, subnormals included, is a normal extended number.
    std::uint64_t s = field == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int lz = std::countl_zero(s);
    s <<= lz;
    const int exponent = (field == 0 ? 1 : field) - 1075 - lz;  // of the lowest bit of s
    se_ = static_cast<std::uint16_t>(sign | (exponent + soft_extended_internal::kShift));
    sig_ = s;
  }

  template <std::integral I>
  constexpr explicit SoftExtended(I n) {
    if (n == 0) return;
    std::uint64_t magnitude = static_cast<std::uint64_t>(n);
    std::uint16_t sign = 0;
    if constexpr (std::signed_integral<I>) {
      if (n < 0) {
        magnitude = 0 - magnitude;
        sign = 0x8000;
      }
    }
    const int lz = std::countl_zero(magnitude);
    sig_ = magnitude << lz;
    se_ = static_cast<std::uint16_t>(sign | (soft_extended_internal::kShift - lz));
  }

  // A long double here is another format, never to be taken for this one.
  SoftExtended(long double) = delete;

  static constexpr SoftExtended FromBits(ExtendedBits b) {
    SoftExtended r;
    r.se_ = b.signExponent;
    r.sig_ = b.significand;
    return r;
  }
  friend constexpr ExtendedBits BitsOf(SoftExtended a) { return {a.se_, a.sig_}; }

  // The nearest Double, ties to even, subnormals included, infinity beyond the range.
  friend double RoundToDouble(SoftExtended a);
  // The integer part of a value in [0, 2^64).
  friend std::uint64_t ToUInt64(SoftExtended a) {
    const int field = a.se_ & 0x7fff;
    if (field < soft_extended_internal::kBias) return 0;
    return a.sig_ >> (soft_extended_internal::kShift - field);
  }

  friend SoftExtended operator+(SoftExtended a, SoftExtended b) { return Add(a, b); }
  friend SoftExtended operator-(SoftExtended a, SoftExtended b) {
    // A NaN passes through with its own sign: it is not negated on the way.
    if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
    return Add(a, -b);
  }
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  friend constexpr SoftExtended operator-(SoftExtended a) {
    a.se_ ^= 0x8000;
    return a;
  }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  friend bool operator==(SoftExtended a, SoftExtended b) {
    if (a.IsNaN() || b.IsNaN()) return false;
    if (a.IsZero() && b.IsZero()) return true;
    return a.se_ == b.se_ && a.sig_ == b.sig_;
  }
  friend bool operator<(SoftExtended a, SoftExtended b) {
    if (a.IsNaN() || b.IsNaN() || (a.IsZero() && b.IsZero())) return false;
    const bool aNeg = a.se_ >> 15, bNeg = b.se_ >> 15;
    if (aNeg != bNeg) return aNeg;
    // The encoding orders magnitudes: exponent field first, then the significand.
    const bool magnitudeLess = (a.se_ & 0x7fff) != (b.se_ & 0x7fff)
                                   ? (a.se_ & 0x7fff) < (b.se_ & 0x7fff)
                                   : a.sig_ < b.sig_;
    const bool same = a.se_ == b.se_ && a.sig_ == b.sig_;
    return aNeg ? !magnitudeLess && !same : magnitudeLess;
  }
  friend bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
  friend bool operator<=(SoftExtended a, SoftExtended b) { return a < b || a == b; }
  friend bool operator>=(SoftExtended a, SoftExtended b) { return b < a || a == b; }

  friend constexpr SoftExtended Abs(SoftExtended a) {
    a.se_ &= 0x7fff;
    return a;
  }
  friend constexpr bool SignBit(SoftExtended a) { return a.se_ >> 15; }
  friend constexpr bool IsFinite(SoftExtended a) { return (a.se_ & 0x7fff) != 0x7fff; }
  // a * 2^n, rounded as a product would be.
  friend SoftExtended Ldexp(SoftExtended a, int n);

 private:
  static constexpr SoftExtended Infinity(bool negative) {
    return FromBits({static_cast<std::uint16_t>((negative ? 0x8000 : 0) | 0x7fff),
                     soft_extended_internal::kTop});
  }
  // The x87 "indefinite": what an invalid operation such as infinity minus infinity gives.
  static constexpr SoftExtended DefaultNaN() {
    return FromBits({0xffff, soft_extended_internal::kTop | (soft_extended_internal::kTop >> 1)});
  }
  constexpr bool IsNaN() const { return (se_ & 0x7fff) == 0x7fff && (sig_ << 1) != 0; }
  constexpr bool IsInfinite() const { return (se_ & 0x7fff) == 0x7fff && (sig_ << 1) == 0; }
  constexpr bool IsZero() const { return (se_ & 0x7fff) == 0 && sig_ == 0; }
  static SoftExtended QuietNaN(SoftExtended a) {
    a.sig_ |= soft_extended_internal::kTop >> 1;
    return a;
  }
  // The NaN that an operation on a NaN passes on: of two, the one with the larger
  // significand, as the x87 unit chooses.
  static SoftExtended PropagateNaN(SoftExtended a, SoftExtended b) {
    if (!a.IsNaN()) return QuietNaN(b);
    if (!b.IsNaN()) return QuietNaN(a);
    const SoftExtended qa = QuietNaN(a), qb = QuietNaN(b);
    if (qa.sig_ != qb.sig_) return qa.sig_ > qb.sig_ ? qa : qb;
    return (qa.se_ >> 15) ? qb : qa;
  }

  // A finite nonzero value as sig * 2^exponent with the top bit of sig set.
  struct Unpacked {
    std::uint64_t sig;
    int exponent;
  };
  Unpacked Normalized() const {
    const int field = se_ & 0x7fff;
    if (field != 0) return {sig_, field - soft_extended_internal::kShift};
    const int lz = std::countl_zero(sig_);
    return {sig_ << lz, 1 - soft_extended_internal::kShift - lz};
  }

  // Rounds (hi + lo / 2^64 + a little more when sticky) * 2^exponent, hi's top bit set.
  static SoftExtended Round(bool negative, int exponent, std::uint64_t hi, std::uint64_t lo,
                            bool sticky);
  static SoftExtended Add(SoftExtended a, SoftExtended b);

  std::uint64_t sig_ = 0;
  std::uint16_t se_ = 0;
};

inline SoftExtended SoftExtended::Round(bool negative, int exponent, std::uint64_t hi,
                                        std::uint64_t lo, bool sticky) {
  using namespace soft_extended_internal;
  int field = exponent + kShift;
  if (field >= kMaxField) return Infinity(negative);
  if (field <= 0) {
    // Below the normal range: the significand moves right until the field is that of the
    // denormals, and only then is it rounded, once.
    const int s = 1 - field;
    if (s >= 128) {
      sticky = true;  // hi is nonzero
      hi = lo = 0;
    } else if (s >= 64) {
      sticky = sticky || lo != 0 || (s > 64 && (hi << (128 - s)) != 0);
      lo = s == 64 ? hi : hi >> (s - 64);
      hi = 0;
    } else {
      sticky = sticky || (lo << (64 - s)) != 0;
      lo = (lo >> s) | (hi << (64 - s));
      hi >>= s;
    }
    field = 0;
  }
  const bool half = lo >> 63;
  sticky = sticky || (lo << 1) != 0;
  if (half && (sticky || (hi & 1))) {
    if (++hi == 0) {
      hi = kTop;
      if (++field >= kMaxField) return Infinity(negative);
    } else if (field == 0 && (hi & kTop)) {
      field = 1;  // the largest denormal rounded up to the smallest normal number
    }
  }
  SoftExtended r;
  r.se_ = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | field);
  r.sig_ = hi;
  return r;
}

inline SoftExtended SoftExtended::Add(SoftExtended a, SoftExtended b) {
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  if (a.IsInfinite() || b.IsInfinite()) {
    if (a.IsInfinite() && b.IsInfinite() && a.se_ != b.se_) return DefaultNaN();
    return a.IsInfinite() ? a : b;
  }
  if (b.IsZero()) {
    if (a.IsZero() && a.se_ != b.se_) return SoftExtended();  // +0 + -0 is +0
    return a;
  }
  if (a.IsZero()) return b;
  Unpacked x = a.Normalized(), y = b.Normalized();
  bool negative = a.se_ >> 15;
  const bool subtract = (a.se_ >> 15) != (b.se_ >> 15);
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.sig < y.sig)) {
    std::swap(x, y);
    negative = b.se_ >> 15;
  }
  // y aligned to x, its bits below 2^-64 of x's lowest place kept as sticky.
  const int d = x.exponent - y.exponent;
  std::uint64_t yHi, yLo;
  bool sticky = false;
  if (d == 0) {
    yHi = y.sig;
    yLo = 0;
  } else if (d < 64) {
    yHi = y.sig >> d;
    yLo = y.sig << (64 - d);
  } else if (d < 128) {
    yHi = 0;
    yLo = d == 64 ? y.sig : y.sig >> (d - 64);
    sticky = d > 64 && (y.sig << (128 - d)) != 0;
  } else {
    yHi = yLo = 0;
    sticky = true;
  }
  std::uint64_t hi, lo;
  int exponent = x.exponent;
  if (!subtract) {
    lo = yLo;
    hi = x.sig + yHi;
    if (hi < x.sig) {  // carry out: one place up
      sticky = sticky || (lo & 1);
      lo = (lo >> 1) | (hi << 63);
      hi = (hi >> 1) | soft_extended_internal::kTop;
      ++exponent;
    }
  } else {
    // The sticky part of y is less than one unit of lo: subtracting one unit more leaves a
    // remainder in (0, 1) that is again just sticky.
    const std::uint64_t borrowIn = sticky ? 1 : 0;
    lo = 0 - yLo - borrowIn;
    const std::uint64_t borrow = (yLo != 0 || borrowIn != 0) ? 1 : 0;
    hi = x.sig - yHi - borrow;
    if (hi == 0 && lo == 0 && !sticky) return SoftExtended();  // x - x is +0
    const int lz = hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(lo);
    if (lz >= 64) {
      hi = lo << (lz - 64);
      lo = 0;
    } else if (lz > 0) {
      hi = (hi << lz) | (lo >> (64 - lz));
      lo <<= lz;
    }
    exponent -= lz;
  }
  return Round(negative, exponent, hi, lo, sticky);
}

inline SoftExtended operator*(SoftExtended a, SoftExtended b) {
  const bool negative = (a.se_ ^ b.se_) >> 15;
  if (a.IsNaN() || b.IsNaN()) return SoftExtended::PropagateNaN(a, b);
  if (a.IsInfinite() || b.IsInfinite()) {
    if (a.IsZero() || b.IsZero()) return SoftExtended::DefaultNaN();
    return SoftExtended::Infinity(negative);
  }
  if (a.IsZero() || b.IsZero()) {
    SoftExtended zero;
    zero.se_ = negative ? 0x8000 : 0;
    return zero;
  }
  const auto x = a.Normalized(), y = b.Normalized();
  auto [hi, lo] = soft_extended_internal::Multiply(x.sig, y.sig);
  int exponent = x.exponent + y.exponent + 64;
  if (!(hi >> 63)) {  // the product of two significands in [2^63, 2^64) is at least 2^126
    hi = (hi << 1) | (lo >> 63);
    lo <<= 1;
    --exponent;
  }
  return SoftExtended::Round(negative, exponent, hi, lo, false);
}

inline SoftExtended operator/(SoftExtended a, SoftExtended b) {
  const bool negative = (a.se_ ^ b.se_) >> 15;
  if (a.IsNaN() || b.IsNaN()) return SoftExtended::PropagateNaN(a, b);
  if (a.IsInfinite()) {
    return b.IsInfinite() ? SoftExtended::DefaultNaN() : SoftExtended::Infinity(negative);
  }
  if (b.IsZero()) {
    return a.IsZero() ? SoftExtended::DefaultNaN() : SoftExtended::Infinity(negative);
  }
  if (a.IsZero() || b.IsInfinite()) {
    SoftExtended zero;
    zero.se_ = negative ? 0x8000 : 0;
    return zero;
  }
  const auto x = a.Normalized(), y = b.Normalized();
  // 66 quotient bits by long division: floor(x.sig * 2^65 / y.sig) lies in [2^64, 2^66).
  // The running remainder is below 2 * y.sig, so it needs one bit above its word.
  std::uint64_t r = x.sig, qHi = 0, qLo = 0;
  bool carry = false;
  for (int i = 0; i < 66; ++i) {
    const bool bit = carry || r >= y.sig;
    if (bit) r -= y.sig;
    qHi = (qHi << 1) | (qLo >> 63);
    qLo = (qLo << 1) | (bit ? 1 : 0);
    carry = r >> 63;
    r <<= 1;
  }
  const bool sticky = r != 0 || carry;
  // qHi is 1, 2 or 3: shift the 66 bits up so that the top one is bit 63 of hi.
  const int lz = std::countl_zero(qHi);  // 62 or 63
  const std::uint64_t hi = (qHi << lz) | (qLo >> (64 - lz));
  const std::uint64_t lo = qLo << lz;
  return SoftExtended::Round(negative, x.exponent - y.exponent - 65 + 64 - lz, hi, lo, sticky);
}

inline SoftExtended Ldexp(SoftExtended a, int n) {
  if (!IsFinite(a) || a.IsZero()) return a.IsNaN() ? SoftExtended::QuietNaN(a) : a;
  // Beyond these the result is 0 or infinity whatever the operand.
  constexpr int kLimit = 1 << 17;
  n = n > kLimit ? kLimit : (n < -kLimit ? -kLimit : n);
  const auto x = a.Normalized();
  return SoftExtended::Round(SignBit(a), x.exponent + n, x.sig, 0, false);
}

inline double RoundToDouble(SoftExtended a) {
  const bool negative = a.se_ >> 15;
  const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
  if (a.IsNaN()) return BitCast<double>(sign | 0x7ff8000000000000u | ((a.sig_ << 1) >> 12));
  if (a.IsInfinite()) return BitCast<double>(sign | 0x7ff0000000000000u);
  if (a.IsZero()) return BitCast<double>(sign);
  const auto x = a.Normalized();
  // The Double exponent field of x if it were normal; below 1 the Double is subnormal, and
  // the significand loses that many more places before the one rounding.
  const int field = x.exponent + 63 + 1023;
  if (field >= 0x7ff) return BitCast<double>(sign | 0x7ff0000000000000u);
  const int usedField = field < 1 ? 1 : field;
  const int shift = 11 + (usedField - field);
  if (shift > 64) return BitCast<double>(sign);
  std::uint64_t q = shift == 64 ? 0 : x.sig >> shift;
  const bool half = (x.sig >> (shift - 1)) & 1;
  const bool sticky = (x.sig << (65 - shift)) != 0;  // shift is at least 11
  if (half && (sticky || (q & 1))) ++q;
  // q carries the integer bit, so a carry out of the fraction moves into the exponent.
  return BitCast<double>(sign | ((std::uint64_t(usedField - 1) << 52) + q));
}
