// Extended: the 80-bit extended format in which the determinant and the number text
// compute. Where long double is that format (x86-64 with GCC or Clang, MinGW) Extended is
// long double itself, and the x87 unit computes; elsewhere, or when the build sets
// DETERMINANTI_SOFT_EXTENDED, it is SoftExtended, which gives the same bits.
//
// Code that uses Extended keeps to what both offer: construction from a Double or an
// integer, + - * / and comparisons between two Extended values, and the functions below.
// The build with the software type forced checks that nothing else slipped in.
#pragma once

#include <cfloat>
#include <cstdint>

#include "platform/soft_extended.h"

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define DETERMINANTI_HAVE_X87_LONG_DOUBLE 1

#include <bit>
#include <cmath>
#include <cstring>

namespace x87_internal {
// The memory image of an x87 long double: the significand, then sign and exponent.
struct Layout {
  std::uint64_t significand;
  std::uint16_t signExponent;
  std::uint16_t padding[(sizeof(long double) - 10) / 2];
};
static_assert(sizeof(Layout) == sizeof(long double));
}  // namespace x87_internal

constexpr long double X87FromBits(ExtendedBits b) {
  return std::bit_cast<long double>(x87_internal::Layout{b.significand, b.signExponent, {}});
}
inline ExtendedBits BitsOf(long double x) {
  x87_internal::Layout l;
  std::memcpy(&l, &x, sizeof l);
  return {l.signExponent, l.significand};
}
inline double RoundToDouble(long double x) { return static_cast<double>(x); }
inline std::uint64_t ToUInt64(long double x) { return static_cast<std::uint64_t>(x); }
constexpr long double Abs(long double x) { return __builtin_fabsl(x); }
inline bool SignBit(long double x) { return __builtin_signbit(x); }
inline bool IsFinite(long double x) { return __builtin_isfinite(x); }
inline long double Ldexp(long double x, int n) { return std::ldexp(x, n); }
#endif

#if defined(DETERMINANTI_SOFT_EXTENDED) || !defined(DETERMINANTI_HAVE_X87_LONG_DOUBLE)
using Extended = SoftExtended;
constexpr Extended ExtendedFromBits(ExtendedBits b) { return SoftExtended::FromBits(b); }
#else
using Extended = long double;
constexpr Extended ExtendedFromBits(ExtendedBits b) { return X87FromBits(b); }
#endif
