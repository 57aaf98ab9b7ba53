// The matrix store and the determinant by cofactor expansion along the first row.
#pragma once

#include <array>
#include <cstdint>

constexpr int MaxOrder = 10;

// 10 x 10 Doubles, row by row with a row stride of 10 whatever the order; a matrix of
// order n fills the leading n x n block.
using TMatrix = std::array<double, MaxOrder * MaxOrder>;

// Entry (r, c), both counted from 0.
constexpr double& At(TMatrix& a, int r, int c) { return a[r * MaxOrder + c]; }
constexpr double At(const TMatrix& a, int r, int c) { return a[r * MaxOrder + c]; }

// The current determinant, shared by the screens and the data files. Both start at zero.
extern TMatrix Matrix;
extern int Order;

// The determinant of the leading n x n block of a, by recursive expansion along row 0 down
// to order 2. Products and sums are formed in extended precision and every stored value is
// rounded to a Double; a store beyond the Double range raises EOverflow. n <= 0 gives 0.0.
// n must not exceed MaxOrder.
//   rows (1, 2, 3), (4, 5, 6), (7, 8, 10)              -> -3
//   rows (1e8 + 1, 1e8), (1e8, 1e8 - 1)                -> -1 (0 with Double products)
//   rows (1 + 2^-40, 1 + 2^-39), (1, 1 + 2^-40)        -> 0 (2^-80 with exact products)
double Determinant(int n, TMatrix a);

// The same computation, also counting the calls that the recursion makes: C(1) = C(2) = 1,
// C(n) = 1 + n * C(n - 1), so 2,606,501 at order 10.
double DeterminantCountingCalls(int n, const TMatrix& a, std::uint64_t& calls);
