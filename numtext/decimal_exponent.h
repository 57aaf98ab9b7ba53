// Inside the number text: the digit count of a Double, exposed for its tests.
#pragma once

// The E with 10^(E-1) <= x < 10^E for a positive finite Double x, decided exactly against
// the powers of ten rather than by a logarithm:
//   DecimalExponent(1.0) -> 1   DecimalExponent(0.0001) -> -3 (the Double lies above 10^-4)
//   DecimalExponent(4.9406564584124654e-324) -> -323
int DecimalExponent(double x);
