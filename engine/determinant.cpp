#include "engine/determinant.h"

#include <stdexcept>

#include "platform/double.h"

TMatrix Matrix{};
int Order = 0;

namespace {

struct NoCount {
  void operator()() const {}
};
struct Count {
  std::uint64_t& calls;
  void operator()() const { ++calls; }
};

// A minor is never copied. At depth d it is rows d .. n-1 of the caller's matrix, restricted
// to the columns listed in cols; the list for the next level lives on this level's stack.
// The order is a template argument so that every level's loops and lists have fixed sizes.
// The arithmetic is the textbook one, operation for operation.
template <int N, class Tick>
[[gnu::always_inline]] inline double Expand(const double* row, const int* cols, Tick tick) {
  tick();
  if constexpr (N == 2) {
    const double* next = row + MaxOrder;
    // Both products are exact in extended precision; only their difference is rounded.
    const long double p = static_cast<long double>(row[cols[0]]) * next[cols[1]];
    const long double q = static_cast<long double>(row[cols[1]]) * next[cols[0]];
    return ToDouble(p - q);
  } else {
    // The minor of column j lists cols without cols[j]. Going from j to j + 1 changes only
    // its position j, from cols[j + 1] to cols[j]. All minors are evaluated before the sum
    // so that their work overlaps; the sum then runs in column order. An overflow in either
    // raises the same error with nothing returned, so the order of the two is not visible.
    int minor[N - 1];
    for (int k = 0; k < N - 1; ++k) minor[k] = cols[k + 1];
    double d[N];
    for (int j = 0; j < N; ++j) {
      if (j > 0) minor[j - 1] = cols[j - 1];
      d[j] = Expand<N - 1>(row + MaxOrder, minor, tick);
    }
    double sum = 0.0;
    for (int j = 0; j < N; ++j) {
      const double entry = row[cols[j]];
      const double signedEntry = (j % 2 == 0) ? entry : -entry;
      // The product is rounded to extended precision, the sum added to it and the total
      // rounded to extended, and only then is it rounded to a Double.
      sum = ToDouble(static_cast<long double>(d[j]) * signedEntry + static_cast<long double>(sum));
    }
    return sum;
  }
}

template <class Tick>
double Compute(int n, const TMatrix& a, Tick tick) {
  static constexpr int kCols[MaxOrder] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const double* row = a.data();
  switch (n) {
    case 1:
      tick();
      return a[0];
    case 2:
      return Expand<2>(row, kCols, tick);
    case 3:
      return Expand<3>(row, kCols, tick);
    case 4:
      return Expand<4>(row, kCols, tick);
    case 5:
      return Expand<5>(row, kCols, tick);
    case 6:
      return Expand<6>(row, kCols, tick);
    case 7:
      return Expand<7>(row, kCols, tick);
    case 8:
      return Expand<8>(row, kCols, tick);
    case 9:
      return Expand<9>(row, kCols, tick);
    case 10:
      return Expand<10>(row, kCols, tick);
    default:
      if (n > MaxOrder) throw std::out_of_range("Determinant: order above MaxOrder");
      tick();  // n <= 0: one call, no entry read
      return 0.0;
  }
}

}  // namespace

double Determinant(int n, TMatrix a) { return Compute(n, a, NoCount{}); }

double DeterminantCountingCalls(int n, const TMatrix& a, std::uint64_t& calls) {
  calls = 0;
  return Compute(n, a, Count{calls});
}
