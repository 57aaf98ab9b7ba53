/*
 * Expands a determinant along its first row, recursing down to direct formulas for orders 1 and 2.
 */
#include "tests/support/textbook_determinant.h"

#include "platform/double.h"

double TextbookDeterminant(int n, TMatrix a) {
  if (n == 1) return At(a, 0, 0);
  if (n == 2) {
    return ToDouble(Extended(At(a, 0, 0)) * Extended(At(a, 1, 1)) -
                    Extended(At(a, 0, 1)) * Extended(At(a, 1, 0)));
  }
  double sum = 0.0;
  int s = 1;
  for (int j = 0; j < n; ++j) {
    TMatrix m;
    for (int r = 0; r < n - 1; ++r) {
      for (int c = 0; c < j; ++c) At(m, r, c) = At(a, r + 1, c);
      // Closes the gap: with j = 1, column 2 lands in column 1.
      for (int c = j + 1; c < n; ++c) At(m, r, c - 1) = At(a, r + 1, c);
    }
    const double d = TextbookDeterminant(n - 1, m);
    // The sum is rounded to Double after each term, so the order of j affects the bits.
    sum = ToDouble(Extended(d) * Extended(s * At(a, 0, j)) + Extended(sum));
    s = -s;
  }
  return sum;
}
