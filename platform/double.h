// The one place where an extended value becomes a Double.
#pragma once

#include "platform/exceptions.h"
#include "platform/extended.h"

// Rounds x to the nearest Double, ties to even, as a store into a Double variable does.
// A value that rounds beyond the largest finite Double raises EOverflow, and nothing is
// stored: the caller assigns only what this returns.
//   ToDouble(Extended(1e308) * Extended(1.5)) -> 1.5e308
//   ToDouble(Extended(1e308) * Extended(2))   -> throws EOverflow ("Floating point overflow")
//   ToDouble(Ldexp(Extended(1), -1100))       -> 0.0 (underflow passes silently)
inline double ToDouble(Extended x) {
  // Compared before the store, in extended precision, which keeps the check off the
  // determinant's critical path. The smallest magnitude that rounds to infinity: the largest
  // Double plus half an ulp, 0x1.fffffffffffff8p1023.
  constexpr Extended kOverflow = ExtendedFromBits({0x43fe, 0xfffffffffffffc00u});
  if (!(Abs(x) < kOverflow)) throw EOverflow();
  return RoundToDouble(x);
}
