#include "engine/determinant.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "platform/double.h"
#include "platform/exceptions.h"
#include "platform/extended.h"
#include "platform/extended_steps.h"

TMatrix Matrix{};
int Order = 0;

#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "The overflow check of the determinant needs infinities: build without -ffinite-math-only."
#endif

namespace {

// The four steps of which the whole computation is made. Each reads Doubles from memory,
// computes in extended precision and rounds its result to a Double in memory:
//   Det2(out, a, b, c, d):  out := a * b - c * d        (the closed formula of order 2)
//   First(sum, d, e):       sum := d * e + 0.0          (the first term of a sum)
//   Add(sum, d, e):         sum := d * e + sum          (a term of sign +)
//   Sub(sum, d, e):         sum := d * (-e) + sum, which is sum - d * e to the last bit, as
//                           rounding to nearest is symmetric and x + (-y) is x - y
// Each product is rounded to extended: a product of two Doubles has up to 106 significant
// bits and extended keeps 64. Exact products or a fused multiply-add would differ: rows
// (1 + 2^-40, 1 + 2^-39), (1, 1 + 2^-40) give 0 here, and 2^-80 exactly.
#if defined(DETERMINANTI_HAVE_X87_LONG_DOUBLE) && !defined(DETERMINANTI_SOFT_EXTENDED) && \
    (defined(__x86_64__) || defined(__i386__))
#define DETERMINANTI_X87_STEPS 1
static_assert(std::is_same_v<Extended, long double>);
// On the x87 unit each step is the few instructions that it needs, written out so that the
// compiler keeps no extended value in a register, where it would spill it in the slow 80-bit
// form, and so that two minors of the same columns stay two computations: an expression seen
// twice would otherwise be computed once, a memo that the method does not have.
//
// The stores are not checked. Rounding to nearest, as the program always does, a store beyond
// the Double range gives an infinity, and an infinity never turns finite again: times a
// nonzero it stays infinite, times 0.0 or added to the opposite infinity it becomes a NaN, and
// a NaN stays a NaN. Every stored value enters the final result by products and sums, so the
// result is finite exactly when no store overflowed, and the one check at the end raises the
// error that a check at each store would have raised. Nothing else differs: a computation
// that overflows has no result.
struct X87Steps {
  using Entry = double;
  static constexpr bool kCheckedStores = false;
  // The largest block evaluated level by level (see Evaluate): order 5 has 60 minors of order
  // 2, enough to keep the x87 unit busy, in code that still fits the instruction cache.
  static constexpr int kBlock = 5;
  static void Det2(double& out, const double& a, const double& b, const double& c,
                   const double& d) {
    asm volatile(
        "fldl %1\n\t"
        "fmull %2\n\t"
        "fldl %3\n\t"
        "fmull %4\n\t"
        "fsubrp %%st, %%st(1)\n\t"  // a * b - c * d: the AT&T name of this form is swapped
        "fstpl %0"
        : "=m"(out)
        : "m"(a), "m"(b), "m"(c), "m"(d)
        : "st", "st(1)");
  }
  static void First(double& sum, const double& d, const double& e) {
    asm volatile(
        "fldl %1\n\t"
        "fmull %2\n\t"
        "fldz\n\t"
        "faddp %%st, %%st(1)\n\t"
        "fstpl %0"
        : "=m"(sum)
        : "m"(d), "m"(e)
        : "st", "st(1)");
  }
  static void Add(double& sum, const double& d, const double& e) {
    asm volatile(
        "fldl %1\n\t"
        "fmull %2\n\t"
        "faddl %0\n\t"
        "fstpl %0"
        : "+m"(sum)
        : "m"(d), "m"(e)
        : "st");
  }
  static void Sub(double& sum, const double& d, const double& e) {
    asm volatile(
        "fldl %1\n\t"
        "fmull %2\n\t"
        "fsubrl %0\n\t"
        "fstpl %0"
        : "+m"(sum)
        : "m"(d), "m"(e)
        : "st");
  }
};
#else

// The software extended type, operation by operation, every store through ToDouble, which
// raises the error at the store. It takes any entries, infinities and NaNs too.
struct SoftSteps {
  using Entry = double;
  static constexpr bool kCheckedStores = true;
  // Minor by minor all the way down: the software arithmetic has independent work enough of
  // its own, so the overlap that level by level buys the x87 unit gains nothing here, and
  // measured slower.
  static constexpr int kBlock = 2;
  static void Det2(double& out, const double& a, const double& b, const double& c,
                   const double& d) {
    // Two minors of the same columns stay two computations (see above).
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const Extended p = Extended(a) * Extended(b);
    const Extended q = Extended(c) * Extended(d);
    out = ToDouble(p - q);
  }
  static void First(double& sum, const double& d, const double& e) {
    sum = ToDouble(Extended(d) * Extended(e) + Extended(0.0));
  }
  static void Add(double& sum, const double& d, const double& e) {
    sum = ToDouble(Extended(d) * Extended(e) + Extended(sum));
  }
  static void Sub(double& sum, const double& d, const double& e) {
    sum = ToDouble(Extended(sum) - Extended(d) * Extended(e));
  }
};

// The same steps through the Double unit, for entries that are all splittable (see
// extended_steps.h): split once, with the same bits as SoftSteps, in a time that does not
// depend on the values.
struct SplitSteps {
  using Entry = SplitDouble;
  static constexpr bool kCheckedStores = true;
  static constexpr int kBlock = 4;
  static void Det2(double& out, const Entry& a, const Entry& b, const Entry& c, const Entry& d) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    out = DifferenceOfProducts(a, b, c, d);
  }
  static void First(double& sum, const double& d, const Entry& e) { sum = ProductPlus(d, e, 0.0); }
  static void Add(double& sum, const double& d, const Entry& e) { sum = ProductPlus(d, e, sum); }
  static void Sub(double& sum, const double& d, const Entry& e) { sum = ProductPlus(d, -e, sum); }
#ifdef DETERMINANTI_EXTENDED_STEP_PAIRS
  // Two independent minors at once (see extended_steps.h).
  static constexpr bool kPairs = true;
  static void Det2Pair(double& out0, const Entry& a0, const Entry& b0, const Entry& c0,
                       const Entry& d0, double& out1, const Entry& a1, const Entry& b1,
                       const Entry& c1, const Entry& d1) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    DifferenceOfProductsPair(a0, b0, c0, d0, a1, b1, c1, d1, out0, out1);
  }
  static void FirstPair(double& sum0, const double& d0, const Entry& e0, double& sum1,
                        const double& d1, const Entry& e1) {
    sum0 = sum1 = 0.0;
    ProductPlusPair(d0, e0, sum0, d1, e1, sum1);
  }
  static void AddPair(double& sum0, const double& d0, const Entry& e0, double& sum1,
                      const double& d1, const Entry& e1) {
    ProductPlusPair(d0, e0, sum0, d1, e1, sum1);
  }
  static void SubPair(double& sum0, const double& d0, const Entry& e0, double& sum1,
                      const double& d1, const Entry& e1) {
    ProductPlusPair(d0, -e0, sum0, d1, -e1, sum1);
  }
#endif
};

#endif

// Steps that also come in pairs, for two independent minors at once.
template <class S>
constexpr bool HasPairs() {
  if constexpr (requires { S::kPairs; }) {
    return S::kPairs;
  } else {
    return false;
  }
}

constexpr int Factorial(int n) { return n <= 1 ? 1 : n * Factorial(n - 1); }

// C(1) = C(2) = 1, C(n) = 1 + n C(n - 1).
constexpr std::uint64_t Calls(int n) { return n <= 2 ? 1 : 1 + n * Calls(n - 1); }

// The minors of a block of order L, level by level: of order K there are L! / K!, and minor
// i of order K has as its term j minor i * K + j of order K - 1. Positions[i] lists the K
// columns of minor i, as positions in the block's own column list.
template <int L, int K>
struct Minors {
  static constexpr int kCount = Factorial(L) / Factorial(K);
  std::array<std::array<int, K>, kCount> positions{};
};

template <int L, int K>
constexpr Minors<L, K> MakeMinors() {
  Minors<L, K> m;
  if constexpr (K == L) {
    for (int p = 0; p < L; ++p) m.positions[0][p] = p;
  } else {
    constexpr Minors<L, K + 1> up = MakeMinors<L, K + 1>();
    for (int i = 0; i < up.kCount; ++i) {
      for (int j = 0; j <= K; ++j) {
        int k = 0;
        for (int p = 0; p <= K; ++p) {
          if (p != j) m.positions[i * (K + 1) + j][k++] = up.positions[i][p];
        }
      }
    }
  }
  return m;
}

// Every minor of order K of the block: row `row` of the matrix is the block's row 0, cols
// its columns. Level by level rather than minor by minor: each step of a sum waits for the
// store of the step before, and with the sums of all minors of one order side by side those
// waits overlap, where one minor after the other would leave the processor idle. Every
// operation is the same one on the same operands, so the bits cannot differ.
template <class S, int L, int K>
[[gnu::always_inline]] inline void Evaluate(const typename S::Entry* row, const int* cols,
                                            double* out) {
  static constexpr Minors<L, K> kMinors = MakeMinors<L, K>();
  const typename S::Entry* top = row + (L - K) * MaxOrder;
  if constexpr (K == 2) {
    const typename S::Entry* next = top + MaxOrder;
    int i = 0;
    if constexpr (HasPairs<S>()) {
#pragma GCC unroll 128
      for (; i + 1 < kMinors.kCount; i += 2) {
        const int a = cols[kMinors.positions[i][0]], b = cols[kMinors.positions[i][1]];
        const int a1 = cols[kMinors.positions[i + 1][0]], b1 = cols[kMinors.positions[i + 1][1]];
        S::Det2Pair(out[i], top[a], next[b], top[b], next[a], out[i + 1], top[a1], next[b1],
                    top[b1], next[a1]);
      }
    }
#pragma GCC unroll 128
    for (; i < kMinors.kCount; ++i) {
      const int a = cols[kMinors.positions[i][0]];
      const int b = cols[kMinors.positions[i][1]];
      S::Det2(out[i], top[a], next[b], top[b], next[a]);
    }
  } else {
    double d[Minors<L, K - 1>::kCount];
    Evaluate<S, L, K - 1>(row, cols, d);
    // Minor i's entry j, and the step that adds its term.
    const auto entry = [&](int i, int j) -> const typename S::Entry& {
      return top[cols[kMinors.positions[i][j]]];
    };
    int paired = 0;
    if constexpr (HasPairs<S>()) {
      paired = kMinors.kCount & ~1;
#pragma GCC unroll 128
      for (int i = 0; i < paired; i += 2) {
        S::FirstPair(out[i], d[i * K], entry(i, 0), out[i + 1], d[(i + 1) * K], entry(i + 1, 0));
      }
#pragma GCC unroll 16
      for (int j = 1; j < K; ++j) {
#pragma GCC unroll 128
        for (int i = 0; i < paired; i += 2) {
          if (j % 2 == 0) {
            S::AddPair(out[i], d[i * K + j], entry(i, j), out[i + 1], d[(i + 1) * K + j],
                       entry(i + 1, j));
          } else {
            S::SubPair(out[i], d[i * K + j], entry(i, j), out[i + 1], d[(i + 1) * K + j],
                       entry(i + 1, j));
          }
        }
      }
    }
#pragma GCC unroll 128
    for (int i = paired; i < kMinors.kCount; ++i) {
      S::First(out[i], d[i * K], entry(i, 0));
    }
#pragma GCC unroll 16
    for (int j = 1; j < K; ++j) {
#pragma GCC unroll 128
      for (int i = paired; i < kMinors.kCount; ++i) {
        if (j % 2 == 0) {
          S::Add(out[i], d[i * K + j], entry(i, j));
        } else {
          S::Sub(out[i], d[i * K + j], entry(i, j));
        }
      }
    }
  }
}

// A minor is never copied: it is the L rows of the caller's matrix from row on, restricted to
// the L columns listed in cols.
template <class S, int L>
[[gnu::noinline]] double Block(const typename S::Entry* row, const int* cols) {
  double out[1];
  Evaluate<S, L, L>(row, cols, out);
  return out[0];
}

struct NoCount {
  void operator()(std::uint64_t) const {}
};
struct Count {
  std::uint64_t& calls;
  void operator()(std::uint64_t n) const { calls += n; }
};

// Above the block, minor by minor; the list of the next level's columns lives on this
// level's stack, and going from minor j to j + 1 changes only its position j.
template <class S, int N, class Tick>
double Expand(const typename S::Entry* row, const int* cols, Tick tick) {
  if constexpr (N <= S::kBlock) {
    tick(Calls(N));
    return Block<S, N>(row, cols);
  } else {
    tick(1);
    int minor[N - 1];
    for (int k = 0; k < N - 1; ++k) minor[k] = cols[k + 1];
    double d[N];
    for (int j = 0; j < N; ++j) {
      if (j > 0) minor[j - 1] = cols[j - 1];
      d[j] = Expand<S, N - 1>(row + MaxOrder, minor, tick);
    }
    double sum;
    S::First(sum, d[0], row[cols[0]]);
    for (int j = 1; j < N; ++j) {
      if (j % 2 == 0) {
        S::Add(sum, d[j], row[cols[j]]);
      } else {
        S::Sub(sum, d[j], row[cols[j]]);
      }
    }
    return sum;
  }
}

template <class S, int N, class Tick>
double Checked(const typename S::Entry* row, Tick tick) {
  static constexpr int kCols[MaxOrder] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const double result = Expand<S, N>(row, kCols, tick);
  if (!S::kCheckedStores && !std::isfinite(result)) throw EOverflow();
  return result;
}

template <class S, class Tick>
double ComputeWith(int n, const typename S::Entry* row, Tick tick) {
  switch (n) {
    case 2:
      return Checked<S, 2>(row, tick);
    case 3:
      return Checked<S, 3>(row, tick);
    case 4:
      return Checked<S, 4>(row, tick);
    case 5:
      return Checked<S, 5>(row, tick);
    case 6:
      return Checked<S, 6>(row, tick);
    case 7:
      return Checked<S, 7>(row, tick);
    case 8:
      return Checked<S, 8>(row, tick);
    case 9:
      return Checked<S, 9>(row, tick);
    default:
      return Checked<S, 10>(row, tick);
  }
}

template <class Tick>
double Compute(int n, const TMatrix& a, Tick tick) {
  if (n > MaxOrder) throw std::out_of_range("Determinant: order above MaxOrder");
  if (n <= 0) {
    tick(1);  // one call, no entry read
    return 0.0;
  }
  if (n == 1) {
    tick(1);
    return a[0];
  }
#ifdef DETERMINANTI_X87_STEPS
  return ComputeWith<X87Steps>(n, a.data(), tick);
#else
  // The entries of the leading block split once; an entry beyond the split's range takes
  // the general arithmetic for the whole computation.
  std::array<SplitDouble, MaxOrder * MaxOrder> entries;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      const double x = At(a, r, c);
      if (!Splittable(x)) return ComputeWith<SoftSteps>(n, a.data(), tick);
      entries[r * MaxOrder + c] = Split(x);
    }
  }
  return ComputeWith<SplitSteps>(n, entries.data(), tick);
#endif
}

}  // namespace

double Determinant(int n, TMatrix a) { return Compute(n, a, NoCount{}); }

double DeterminantCountingCalls(int n, const TMatrix& a, std::uint64_t& calls) {
  calls = 0;
  return Compute(n, a, Count{calls});
}
