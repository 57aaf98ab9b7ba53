// The software extended type against another implementation of the same format, operation
// by operation, bit for bit. The unit tests and the fuzz target share it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/bit_cast.h"
#include "platform/double.h"
#include "platform/exceptions.h"
#include "platform/extended.h"
#include "platform/extended_steps.h"

// A valid encoding from any 80 bits: the integer bit follows the exponent as the x87 unit
// requires (set for normal numbers, infinities and NaNs, clear for zero and denormals).
constexpr ExtendedBits Canonical(ExtendedBits b) {
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  if ((b.signExponent & 0x7fff) == 0) return {b.signExponent, b.significand & ~kTop};
  return {b.signExponent, b.significand | kTop};
}

enum class ExtendedOp { kAdd, kSub, kMul, kDiv };

template <class T>
T Apply(ExtendedOp op, T a, T b) {
  switch (op) {
    case ExtendedOp::kAdd:
      return a + b;
    case ExtendedOp::kSub:
      return a - b;
    case ExtendedOp::kMul:
      return a * b;
    case ExtendedOp::kDiv:
      return a / b;
  }
  return a;
}

constexpr const char* OpName(ExtendedOp op) {
  switch (op) {
    case ExtendedOp::kAdd:
      return "+";
    case ExtendedOp::kSub:
      return "-";
    case ExtendedOp::kMul:
      return "*";
    case ExtendedOp::kDiv:
      return "/";
  }
  return "?";
}

// A NaN result counts as a NaN, whatever its sign and payload: which of two NaN operands
// passes on depends on the compiler's order of the operands, and ToDouble refuses every NaN.
constexpr bool IsNaNBits(ExtendedBits b) {
  return (b.signExponent & 0x7fff) == 0x7fff && (b.significand << 1) != 0;
}
constexpr bool Same(ExtendedBits x, ExtendedBits y) {
  return x == y || (IsNaNBits(x) && IsNaNBits(y));
}
inline bool SameDouble(double x, double y) {
  return BitCast<std::uint64_t>(x) == BitCast<std::uint64_t>(y) || (x != x && y != y);
}

#ifdef DETERMINANTI_HAVE_X87_LONG_DOUBLE
// Every operation on a and b (and a scaled by 2^scale), soft against x87: the name of the
// first that differs, or "" when all agree.
inline std::string FirstDifference(ExtendedBits aBits, ExtendedBits bBits, int scale) {
  const SoftExtended sa = SoftExtended::FromBits(aBits), sb = SoftExtended::FromBits(bBits);
  const long double ha = X87FromBits(aBits), hb = X87FromBits(bBits);
  for (ExtendedOp op : {ExtendedOp::kAdd, ExtendedOp::kSub, ExtendedOp::kMul, ExtendedOp::kDiv}) {
    if (!Same(BitsOf(Apply(op, sa, sb)), BitsOf(Apply(op, ha, hb)))) return OpName(op);
  }
  if ((sa < sb) != (ha < hb) || (sa > sb) != (ha > hb) || (sa <= sb) != (ha <= hb) ||
      (sa >= sb) != (ha >= hb) || (sa == sb) != (ha == hb)) {
    return "compare";
  }
  if (!Same(BitsOf(Ldexp(sa, scale)), BitsOf(Ldexp(ha, scale)))) return "Ldexp";
  if (BitsOf(-sa) != BitsOf(-ha) || BitsOf(Abs(sa)) != BitsOf(Abs(ha))) return "sign";
  if (SignBit(sa) != SignBit(ha) || IsFinite(sa) != IsFinite(ha)) return "SignBit, IsFinite";
  if (!SameDouble(RoundToDouble(sa), RoundToDouble(ha))) return "RoundToDouble";
  if (ha >= 0 && ha < 0x1p64L && ToUInt64(sa) != ToUInt64(ha)) return "ToUInt64";
  // The other ways in: a Double and integers made of the same bits.
  const auto d = BitCast<double>(aBits.significand);
  if (!Same(BitsOf(SoftExtended(d)), BitsOf(static_cast<long double>(d)))) return "from Double";
  const std::uint64_t u = aBits.significand ^ bBits.significand;
  const auto i64 = static_cast<std::int64_t>(u);
  const auto i32 = static_cast<std::int32_t>(u);
  if (BitsOf(SoftExtended(u)) != BitsOf(static_cast<long double>(u)) ||
      BitsOf(SoftExtended(i64)) != BitsOf(static_cast<long double>(i64)) ||
      BitsOf(SoftExtended(i32)) != BitsOf(static_cast<long double>(i32))) {
    return "from an integer";
  }
  return "";
}
#endif

// The determinant's two steps (extended_steps.h) on Doubles against the same operations through
// Extended: the name of the first that differs in bits or in raising EOverflow, or "". Operands
// outside the steps' preconditions are skipped.
inline std::string FirstStepDifference(double x, double y, double z, double w) {
  const auto outcome = [](auto f) -> std::string {
    try {
      const double r = f();
      return std::to_string(BitCast<std::uint64_t>(r));
    } catch (const EOverflow&) {
      return "EOverflow";
    }
  };
  const auto finite = [](double v) { return v - v == 0; };
  if (Splittable(x) && Splittable(y) && Splittable(z) && Splittable(w) &&
      outcome([&] { return DifferenceOfProducts(Split(x), Split(y), Split(z), Split(w)); }) !=
          outcome(
              [&] { return ToDouble(Extended(x) * Extended(y) - Extended(z) * Extended(w)); })) {
    return "DifferenceOfProducts";
  }
  if (finite(x) && Splittable(y) && finite(z) &&
      outcome([&] { return ProductPlus(x, Split(y), z); }) !=
          outcome([&] { return ToDouble(Extended(x) * Extended(y) + Extended(z)); })) {
    return "ProductPlus";
  }
  return "";
}
