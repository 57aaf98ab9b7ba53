#include "numtext/numtext.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

#include "numtext/decimal_exponent.h"
#include "platform/exceptions.h"

char DecimalSeparator = '.';

namespace {

// ---------------------------------------------------------------------------------------
// Exact arithmetic used once, while the tables are built.

// Unsigned big integer, least significant 32-bit word first.
class BigUnsigned {
 public:
  explicit BigUnsigned(std::uint64_t v) {
    while (v != 0) {
      words_.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
  }

  static BigUnsigned PowerOfTwo(int n) {
    BigUnsigned r(0);
    r.words_.assign(n / 32 + 1, 0);
    r.words_.back() = std::uint32_t{1} << (n % 32);
    return r;
  }

  void MulSmall(std::uint32_t f) {
    std::uint64_t carry = 0;
    for (std::uint32_t& w : words_) {
      const std::uint64_t p = std::uint64_t{w} * f + carry;
      w = static_cast<std::uint32_t>(p);
      carry = p >> 32;
    }
    if (carry != 0) words_.push_back(static_cast<std::uint32_t>(carry));
  }

  // Multiplies by a value below 2^64.
  BigUnsigned Times(std::uint64_t f) const {
    BigUnsigned lo = *this, hi = *this;
    lo.MulSmall(static_cast<std::uint32_t>(f));
    hi.MulSmall(static_cast<std::uint32_t>(f >> 32));
    hi.words_.insert(hi.words_.begin(), 0);  // * 2^32
    lo.Add(hi);
    return lo;
  }

  int BitLength() const {
    if (words_.empty()) return 0;
    return static_cast<int>(words_.size() - 1) * 32 + (32 - std::countl_zero(words_.back()));
  }

  bool Bit(int i) const {
    return i >= 0 && i / 32 < static_cast<int>(words_.size()) && (words_[i / 32] >> (i % 32)) & 1;
  }

  bool AnyBitBelow(int i) const {
    for (int w = 0; w < i / 32 && w < static_cast<int>(words_.size()); ++w) {
      if (words_[w] != 0) return true;
    }
    if (i % 32 != 0 && i / 32 < static_cast<int>(words_.size())) {
      return (words_[i / 32] & ((std::uint32_t{1} << (i % 32)) - 1)) != 0;
    }
    return false;
  }

  // The bits [from, from + count), count <= 64, as an integer.
  std::uint64_t Bits(int from, int count) const {
    std::uint64_t r = 0;
    for (int i = count - 1; i >= 0; --i) r = (r << 1) | (Bit(from + i) ? 1 : 0);
    return r;
  }

  friend int Compare(const BigUnsigned& a, const BigUnsigned& b) {
    if (a.words_.size() != b.words_.size()) return a.words_.size() < b.words_.size() ? -1 : 1;
    for (std::size_t i = a.words_.size(); i-- > 0;) {
      if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Add(const BigUnsigned& o) {
    if (words_.size() < o.words_.size()) words_.resize(o.words_.size(), 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < words_.size(); ++i) {
      const std::uint64_t s =
          std::uint64_t{words_[i]} + (i < o.words_.size() ? o.words_[i] : 0) + carry;
      words_[i] = static_cast<std::uint32_t>(s);
      carry = s >> 32;
    }
    if (carry != 0) words_.push_back(static_cast<std::uint32_t>(carry));
    while (!words_.empty() && words_.back() == 0) words_.pop_back();
  }

  std::vector<std::uint32_t> words_;
};

// The extended number nearest to n (ties to even).
Extended NearestExtended(const BigUnsigned& n) {
  const int length = n.BitLength();
  if (length <= 64) return Extended(n.Bits(0, 64));
  std::uint64_t significand = n.Bits(length - 64, 64);
  int shift = length - 64;
  const bool half = n.Bit(shift - 1);
  if (half && (n.AnyBitBelow(shift - 1) || (significand & 1) != 0)) {
    if (++significand == 0) {  // 2^64: one more binary place
      significand = std::uint64_t{1} << 63;
      ++shift;
    }
  }
  return Ldexp(Extended(significand), shift);
}

// The smallest Double >= n (n >= 1), or infinity when there is none.
double DoubleAtLeast(const BigUnsigned& n) {
  const int length = n.BitLength();
  if (length > 1024) return std::numeric_limits<double>::infinity();
  if (length <= 53) return static_cast<double>(n.Bits(0, 53));
  std::uint64_t significand = n.Bits(length - 53, 53);
  if (n.AnyBitBelow(length - 53)) ++significand;  // 2^53 is still exact
  return std::ldexp(static_cast<double>(significand), length - 53);
}

// The smallest Double >= 1/p (p > 1), subnormals included.
double DoubleAtLeastReciprocal(const BigUnsigned& p) {
  // 1/p = s * 2^-shift with s = ceil(2^shift / p) in [2^52, 2^53], or a subnormal s.
  const int shift = std::min(p.BitLength() + 52, 1074);
  const BigUnsigned target = BigUnsigned::PowerOfTwo(shift);
  // A guess good to a unit or two, then settled exactly: s * p >= 2^shift > (s - 1) * p.
  const Extended guess = Ldexp(Extended(1), shift) / NearestExtended(p);
  auto s = ToUInt64(guess) + 1;
  while (Compare(p.Times(s), target) < 0) ++s;
  while (s > 1 && Compare(p.Times(s - 1), target) >= 0) --s;
  return std::ldexp(static_cast<double>(s), -shift);
}

// ---------------------------------------------------------------------------------------
// The tables.

constexpr int kMinDecimalExponent = -324;  // 10^-324 is below the smallest subnormal
constexpr int kMaxDecimalExponent = 309;   // 10^309 is above the largest Double

struct Tables {
  Extended pow10Low[32];   // 10^k, k = 0..31
  Extended pow10Mid[16];   // 10^(32 i), i = 0..15
  Extended pow10High[10];  // 10^(512 i), i = 0..9
  // atLeast[n - kMinDecimalExponent]: the smallest Double >= 10^n.
  double atLeast[kMaxDecimalExponent - kMinDecimalExponent + 1];
};

Tables BuildTables() {
  Tables t{};
  BigUnsigned p(1);
  for (int n = 0; n <= 512 * 9; ++n) {
    if (n < 32) t.pow10Low[n] = NearestExtended(p);
    if (n % 32 == 0 && n / 32 < 16) t.pow10Mid[n / 32] = NearestExtended(p);
    if (n % 512 == 0) t.pow10High[n / 512] = NearestExtended(p);
    if (n <= kMaxDecimalExponent) t.atLeast[n - kMinDecimalExponent] = DoubleAtLeast(p);
    if (n >= 1 && -n >= kMinDecimalExponent) {
      t.atLeast[-n - kMinDecimalExponent] = DoubleAtLeastReciprocal(p);
    }
    p.MulSmall(10);
  }
  return t;
}

const Tables& GetTables() {
  static const Tables tables = [] {
    // The build's own rounding (and any flags it raises) must not leak to the caller.
    std::fenv_t saved;
    std::feholdexcept(&saved);
    std::fesetround(FE_TONEAREST);
    Tables t = BuildTables();
    std::fesetenv(&saved);
    return t;
  }();
  return tables;
}

// Runs the conversions with every floating-point exception masked, rounding to nearest,
// and leaves the caller's flags as they were: nothing raised here stays pending.
class FloatingPointQuiet {
 public:
  FloatingPointQuiet() {
    std::feholdexcept(&saved_);
    std::fesetround(FE_TONEAREST);
  }
  ~FloatingPointQuiet() { std::fesetenv(&saved_); }
  FloatingPointQuiet(const FloatingPointQuiet&) = delete;
  FloatingPointQuiet& operator=(const FloatingPointQuiet&) = delete;

 private:
  std::fenv_t saved_;
};

// value * 10^k for 0 <= k, value / 10^-k for k < 0, |k| < 5120, as three rounded factors:
// 10^(m mod 32), 10^(32 ((m div 32) mod 16)), 10^(512 (m div 512)).
//   Scale(x, 341) = x * 10^21 * 10^320;  Scale(x, -291) = x / 10^3 / 10^288
Extended Scale(const Tables& t, Extended value, int k) {
  const int m = k < 0 ? -k : k;
  const Extended low = t.pow10Low[m % 32];
  const int mid = (m / 32) % 16;
  const int high = m / 512;
  if (k > 0) {
    value *= low;
    if (mid != 0) value *= t.pow10Mid[mid];
    if (high != 0) value *= t.pow10High[high];
  } else if (k < 0) {
    value /= low;
    if (mid != 0) value /= t.pow10Mid[mid];
    if (high != 0) value /= t.pow10High[high];
  }
  return value;
}

constexpr int kMaxScale = 5120;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The message quotes the text as far as its first NUL: that is all of it the conversion
// reads, and all of it a message box can show.
[[noreturn]] void NotAFloat(const char* text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

[[noreturn]] void NotAnInteger(const char* text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::int32_t HexToInt(const char* text, const char* digits) {
  const char* p = digits;
  while (*p == '0') ++p;
  std::uint32_t value = 0;
  int significant = 0;
  for (; HexDigit(*p) >= 0; ++p) {
    if (++significant > 8) NotAnInteger(text);
    value = (value << 4) | static_cast<std::uint32_t>(HexDigit(*p));
  }
  if (p == digits || *p != '\0') NotAnInteger(text);
  return static_cast<std::int32_t>(value);  // the 32-bit pattern: $FFFFFFFF is -1
}

}  // namespace

int DecimalExponent(double x) {
  const Tables& t = GetTables();
  // E - 1 is the largest n with 10^n <= x. floor(ilogb(x) * log10 2) is n or n - 1.
  int n = (std::ilogb(x) * 78913) >> 18;
  while (n < kMaxDecimalExponent && x >= t.atLeast[n + 1 - kMinDecimalExponent]) ++n;
  while (n > kMinDecimalExponent && x < t.atLeast[n - kMinDecimalExponent]) --n;
  return n + 1;
}

std::string FloatToStr(double x) {
  if (x == 0) return "0";  // -0 too
  const Tables& t = GetTables();
  FloatingPointQuiet quiet;
  const double ax = std::fabs(x);

  int e = DecimalExponent(ax);

  // 18 digits: |x| * 10^(18 - E) rounded to an integer, ties to even. The extended
  // product lies within a hundredth of [10^17, 10^18], so D has 18 digits or is 10^18.
  constexpr std::uint64_t k1e18 = 1000000000000000000u;
  const Extended scaled = Scale(t, Extended(ax), 18 - e);
  auto d = ToUInt64(scaled);
  const Extended fraction = scaled - Extended(d);  // exact
  const Extended half(0.5);
  if (fraction > half || (fraction == half && (d & 1) != 0)) ++d;
  if (d == k1e18) {
    d = k1e18 / 10;
    ++e;
  }

  // 15 digits from the 16th alone: 172271685121515499.83 -> D = ...515500 -> ...516.
  std::uint64_t digits15 = d / 1000;
  if ((d / 100) % 10 >= 5 && ++digits15 == k1e18 / 1000) {
    digits15 = k1e18 / 10000;  // 999999999999999|5 -> 1, one place up
    ++e;
  }
  char digits[15];
  for (int i = 14; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + digits15 % 10);
    digits15 /= 10;
  }
  int count = 15;
  while (digits[count - 1] == '0') --count;

  const char sep = DecimalSeparator;
  char out[32];
  int len = 0;
  if (std::signbit(x)) out[len++] = '-';
  if (e >= -3 && e <= 0) {
    out[len++] = '0';
    out[len++] = sep;
    for (int i = 0; i < -e; ++i) out[len++] = '0';
    for (int i = 0; i < count; ++i) out[len++] = digits[i];
  } else if (e >= 1 && e <= 15) {
    for (int i = 0; i < e; ++i) out[len++] = i < count ? digits[i] : '0';
    if (count > e) {
      out[len++] = sep;
      for (int i = e; i < count; ++i) out[len++] = digits[i];
    }
  } else {
    out[len++] = digits[0];
    if (count > 1) {
      out[len++] = sep;
      for (int i = 1; i < count; ++i) out[len++] = digits[i];
    }
    out[len++] = 'E';
    int exponent = e - 1;
    if (exponent < 0) {
      out[len++] = '-';
      exponent = -exponent;
    }
    char rev[4];
    int r = 0;
    do {
      rev[r++] = static_cast<char>('0' + exponent % 10);
      exponent /= 10;
    } while (exponent != 0);
    while (r > 0) out[len++] = rev[--r];
  }
  return std::string(out, len);
}

Extended StrToFloat(const std::string& text) {
  const char* s = text.c_str();  // a NUL ends the text
  const char sep = DecimalSeparator;
  const Tables& t = GetTables();
  FloatingPointQuiet quiet;

  const char* p = s;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';

  // Digits accumulate as one number, each step rounded: exact up to 19 digits.
  Extended value{};
  bool mantissa = false;
  const Extended ten(10);
  for (; IsDigit(*p); ++p, mantissa = true) value = value * ten + Extended(*p - '0');
  long long fractionDigits = 0;
  if (*p == sep) {
    mantissa = true;  // "5.", ".5" and "." alone
    for (++p; IsDigit(*p); ++p, ++fractionDigits) value = value * ten + Extended(*p - '0');
  }
  if (!mantissa) NotAFloat(s);

  int exponent = 0;
  bool exponentNegative = false;
  if (*p == 'E' || *p == 'e') {
    ++p;
    if (*p == '+' || *p == '-') exponentNegative = *p++ == '-';
    // Digits are taken while the exponent is below 500: "1e0500" reads, "1e5000" does not.
    for (; IsDigit(*p); ++p) {
      if (exponent >= 500) NotAFloat(s);
      exponent = exponent * 10 + (*p - '0');
    }
  }
  while (*p == ' ') ++p;
  if (*p != '\0') NotAFloat(s);

  const long long k = (exponentNegative ? -exponent : exponent) - fractionDigits;
  // k >= 5120 cannot happen: the exponent stays below 5000.
  if (k <= -kMaxScale) {
    value = Extended();
  } else {
    value = Scale(t, value, static_cast<int>(k));
  }
  if (!IsFinite(value)) NotAFloat(s);  // "1e4933"
  return negative ? -value : value;    // "-0" is a negative zero
}

std::int32_t StrToInt(const std::string& text) {
  const char* s = text.c_str();  // a NUL ends the text
  const char* p = s;
  while (*p == ' ') ++p;
  if (*p == '$' || *p == 'x' || *p == 'X') return HexToInt(s, p + 1);
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return HexToInt(s, p + 2);

  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!IsDigit(*p)) NotAnInteger(s);
  std::int64_t value = 0;
  for (; IsDigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    if (value > std::int64_t{1} << 31) NotAnInteger(s);  // leading zeros never get here
  }
  if (*p != '\0') NotAnInteger(s);  // "3 " and "3.0"
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) NotAnInteger(s);
  return static_cast<std::int32_t>(value);
}

std::string IntToStr(std::int32_t n) { return IntToStr(static_cast<std::int64_t>(n)); }

std::string IntToStr(std::int64_t n) {
  // The magnitude in unsigned arithmetic, where -INT64_MIN exists.
  std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : n;
  char out[21];
  int pos = 21;
  do {
    out[--pos] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) out[--pos] = '-';
  return std::string(out + pos, 21 - pos);
}
