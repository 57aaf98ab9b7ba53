// The one place where an extended value becomes a Double.
#pragma once

#include <cmath>

#include "platform/exceptions.h"

// Rounds x to the nearest Double, ties to even, as a store into a Double variable does.
// A value that rounds beyond the largest finite Double raises EOverflow, and nothing is
// stored: the caller assigns only what this returns.
//   ToDouble(1e308L * 1.5L) -> 1.5e308
//   ToDouble(1.8e308L)      -> throws EOverflow ("Floating point overflow")
//   ToDouble(1e-400L)       -> 0.0 (underflow passes silently)
inline double ToDouble(long double x) {
  // Compared before the store, in extended precision, which keeps the check off the
  // determinant's critical path. The smallest magnitude that rounds to infinity: the largest Double
  // plus half an ulp.
  constexpr long double kOverflow = 0x1.fffffffffffff8p1023L;
  if (!(__builtin_fabsl(x) < kOverflow)) throw EOverflow();
  return static_cast<double>(x);
}
