/*
 * Computes number and text conversions step by step in integer arithmetic, giving results that a
 * faster implementation can be held against. Big holds exact whole numbers. Ext holds a 64-bit
 * significand with its top bit set, or zero, times a power of two, and its exponent is not limited
 * to the extended format's range. Mul, Div and NearestExt each round once to nearest, ties to
 * even. ModelDigits and ModelStrToFloat both reach powers of ten through ScaleModel, so they share
 * its sequence of roundings.
 */
#include "tests/support/exact_model.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Words are stored lowest first with no zero word at the top, so zero is an empty vector. Bits and
// Cmp rely on this.
Big::Big(std::uint64_t v) {
  for (; v != 0; v >>= 32) w_.push_back(static_cast<std::uint32_t>(v));
}

void Big::Mul(std::uint32_t f) {
  std::uint64_t carry = 0;
  for (auto& x : w_) {
    // The product plus carry fits in 64 bits: (2^32 - 1)^2 + (2^32 - 1) is below 2^64.
    const std::uint64_t p = std::uint64_t{x} * f + carry;
    x = static_cast<std::uint32_t>(p);
    carry = p >> 32;
  }
  if (carry) w_.push_back(static_cast<std::uint32_t>(carry));
}

void Big::Add(std::uint32_t v) {
  std::uint64_t carry = v;
  for (auto& x : w_) {
    if (carry == 0) return;
    const std::uint64_t s = std::uint64_t{x} + carry;
    x = static_cast<std::uint32_t>(s);
    carry = s >> 32;
  }
  if (carry) w_.push_back(static_cast<std::uint32_t>(carry));
}

Big Big::Shifted(int bits) const {
  Big r;
  r.w_.assign(bits / 32, 0);
  std::uint32_t carry = 0;
  for (auto x : w_) {
    // A whole-word shift is handled apart, because the carry would otherwise need a shift by 32,
    // which is undefined for a 32-bit word.
    r.w_.push_back(bits % 32 ? (x << bits % 32) | carry : x);
    carry = bits % 32 ? x >> (32 - bits % 32) : 0;
  }
  if (carry) r.w_.push_back(carry);
  return r;
}

int Big::Bits() const { return w_.empty() ? 0 : int(w_.size()) * 32 - __builtin_clz(w_.back()); }

bool Big::Bit(int i) const {
  return i >= 0 && i / 32 < int(w_.size()) && (w_[i / 32] >> i % 32 & 1);
}

int Cmp(const Big& a, const Big& b) {
  // With no zero words at the top, the longer number is the larger one.
  if (a.w_.size() != b.w_.size()) return a.w_.size() < b.w_.size() ? -1 : 1;
  for (size_t i = a.w_.size(); i-- > 0;) {
    if (a.w_[i] != b.w_[i]) return a.w_[i] < b.w_[i] ? -1 : 1;
  }
  return 0;
}

const Big& Pow10Big(int n) {
  static const std::vector<Big> table = [] {
    std::vector<Big> t;
    Big p(1);
    // The table ends at 4608 = 9 * 512, the largest factor ScaleModel asks for while |k| is below
    // 5120. An index outside it throws.
    for (int i = 0; i <= 4608; ++i, p.Mul(10)) t.push_back(p);
    return t;
  }();
  return table.at(n);
}

namespace {

void RoundUp(Ext& x) {
  // A significand of all ones wraps to 0. The rounded value is then 2^64 units, written as 2^63
  // with the exponent one higher.
  if (++x.sig == 0) {
    x.sig = std::uint64_t{1} << 63;
    ++x.exp;
  }
}

}  // namespace

Ext ExtOf(std::uint64_t v) {
  if (v == 0) return {0, 0};
  const int lz = __builtin_clzll(v);
  return {v << lz, -lz};
}

// Takes a positive finite d. frexp gives a fraction in [0.5, 1), so scaling by 2^64 sets the top
// bit and loses nothing.
Ext ExtOfDouble(double d) {
  int e;
  const double f = std::frexp(d, &e);  // subnormals come out normalised
  return {static_cast<std::uint64_t>(std::ldexp(f, 64)), e - 64};
}

Ext NearestExt(const Big& n) {
  const int bits = n.Bits();
  if (bits <= 64) {
    std::uint64_t v = 0;
    for (int i = bits - 1; i >= 0; --i) v = v << 1 | n.Bit(i);
    return ExtOf(v);
  }
  Ext r{0, bits - 64};
  // The top 64 bits become the significand, the next one is the half bit, and sticky tells whether
  // anything below it is set. A half bit without sticky is a tie, which goes to the even
  // significand.
  for (int i = bits - 1; i >= bits - 64; --i) r.sig = r.sig << 1 | n.Bit(i);
  bool sticky = false;
  for (int i = bits - 66; i >= 0 && !sticky; --i) sticky = n.Bit(i);
  if (n.Bit(bits - 65) && (sticky || (r.sig & 1))) RoundUp(r);
  return r;
}

Ext Mul(Ext a, Ext b) {
  if (a.sig == 0 || b.sig == 0) return {0, 0};
  const U128 p = U128{a.sig} * b.sig;
  // Two significands with their top bits set multiply to 127 or 128 bits, so this shift leaves
  // exactly 64.
  const int shift = (p >> 127) ? 64 : 63;
  Ext r{static_cast<std::uint64_t>(p >> shift), a.exp + b.exp + shift};
  const U128 rest = p & ((U128{1} << shift) - 1), half = U128{1} << (shift - 1);
  if (rest > half || (rest == half && (r.sig & 1))) RoundUp(r);
  return r;
}

Ext Div(Ext a, Ext b) {
  if (a.sig == 0) return {0, 0};
  const U128 num = U128{a.sig} << 64;
  // The quotient has 64 or 65 bits, since the significands differ by less than a factor of two.
  // For 1 / 10 it is 14757395258967641292 with a remainder of 0.8 of the divisor, so it rounds up
  // to ...293.
  U128 q = num / b.sig;
  const U128 rem = num % b.sig;
  Ext r{0, a.exp - b.exp - 64};
  bool up;
  if (q >> 64) {  // 65 quotient bits: the last one goes into the rounding
    const bool dropped = q & 1;
    q >>= 1;
    ++r.exp;
    up = dropped && (rem != 0 || (q & 1));
  } else {
    up = 2 * rem > b.sig || (2 * rem == b.sig && (q & 1));
  }
  r.sig = static_cast<std::uint64_t>(q);
  if (up) RoundUp(r);
  return r;
}

Ext Power(int n) {
  // Each power is worked out once: the exact integer has up to 15,000 bits.
  static std::vector<std::optional<Ext>> cache(4609);
  std::optional<Ext>& power = cache.at(n);
  if (!power) power = NearestExt(Pow10Big(n));
  return *power;
}

// Scales v by 10^k in up to three rounded steps, smallest factor first. For k = -1000 it divides
// by 10^8, 10^480 and 10^512. Merging or reordering the steps can change the last bit.
Ext ScaleModel(Ext v, int k) {
  const int m = std::abs(k);
  const int parts[3] = {m % 32, 32 * (m / 32 % 16), 512 * (m / 512)};
  for (int i = 0; i < 3; ++i) {
    if (k == 0 || (i > 0 && parts[i] == 0)) continue;
    v = k > 0 ? Mul(v, Power(parts[i])) : Div(v, Power(parts[i]));
  }
  return v;
}

Extended ToExtended(Ext x) { return Ldexp(Extended(x.sig), x.exp); }

// Returns the sign of x - 10^n without rounding, for positive x. Negative powers move to the other
// side: for x = 0.5 and n = -1 it compares 2^63 * 10 with 2^64 and returns 1.
int CompareWithPow10(double x, int n) {
  const Ext e = ExtOfDouble(x);  // x = sig * 2^exp
  Big lhs(e.sig), rhs(1);
  if (e.exp >= 0) lhs = lhs.Shifted(e.exp);
  if (e.exp < 0) rhs = rhs.Shifted(-e.exp);
  if (n >= 0) {
    Big p = Pow10Big(n);
    rhs = e.exp < 0 ? p.Shifted(-e.exp) : p;
  } else {
    for (int i = 0; i < -n; ++i) lhs.Mul(10);
  }
  return Cmp(lhs, rhs);
}

std::ostream& operator<<(std::ostream& os, const Decimal& d) {
  return os << "0." << d.digits << "E" << d.e;
}

Decimal ModelDigits(double x) {
  // x must be positive and finite. log10 is rounded, so near a power of ten this guess may be off;
  // the exact comparisons below correct it.
  int n = static_cast<int>(std::floor(std::log10(x)));
  while (CompareWithPow10(x, n + 1) >= 0) ++n;
  while (CompareWithPow10(x, n) < 0) --n;
  int e = n + 1;  // 10^(e-1) <= x < 10^e
  const Ext v = ScaleModel(ExtOfDouble(x), 18 - e);
  // To an integer, ties to even; v is below 2^60, so exp <= -4.
  const int s = -v.exp;
  std::uint64_t d = v.sig >> s;
  const std::uint64_t rest = v.sig & ((std::uint64_t{1} << s) - 1),
                      half = std::uint64_t{1} << (s - 1);
  if (rest > half || (rest == half && (d & 1))) ++d;
  std::string text = std::to_string(d);
  if (text.size() == 19) {  // 10^18
    text = text.substr(0, 18);
    ++e;
  }
  if (text.size() != 18) std::abort();  // the model's own rule broken: 10^17 <= D < 10^18
  std::string digits = text.substr(0, 15);
  // This second rounding sees only the 16th digit and takes halves up. The largest double below 10
  // has fifteen nines and then an 8, so the carry runs off the front and gives digits 1 with e =
  // 2.
  if (text[15] >= '5') {
    int i = 14;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) {
      digits = "1";
      ++e;
    } else {
      ++digits[i];
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return {digits, e};
}

// Reduces written text to the form ModelDigits returns, dropping the sign. With a comma as sep,
// "0,00125E3" has one digit before the separator, so e starts at 4; removing three leading zeros
// leaves 125 with e = 1, which is 1.25.
Decimal ParseDigits(const std::string& text, char sep) {
  std::string mantissa = text, all;
  int exponent = 0;
  if (!mantissa.empty() && mantissa[0] == '-') mantissa.erase(0, 1);
  if (const auto pos = mantissa.find('E'); pos != std::string::npos) {
    exponent = std::stoi(mantissa.substr(pos + 1));
    mantissa.resize(pos);
  }
  int beforeSep = 0;
  bool seenSep = false;
  for (char c : mantissa) {
    if (c == sep) {
      seenSep = true;
    } else {
      all += c;
      beforeSep += !seenSep;
    }
  }
  int e = beforeSep + exponent;
  while (all.size() > 1 && all[0] == '0') {
    all.erase(0, 1);
    --e;
  }
  while (all.size() > 1 && all.back() == '0') all.pop_back();
  return {all, e};
}

// ---- The conversions from their rules

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Largest exponent of an Ext that is still finite in the extended format: sig * 2^exp with
// sig < 2^64 stays below 2^16384.
constexpr int kMaxFiniteExp = 16384 - 64;
// Smallest exponent of a normal extended number: 2^63 * 2^exp >= 2^-16382.
constexpr int kMinNormalExp = -16382 - 63;

// a + d for a whole number a (the digits so far, times ten) and a digit d, rounded.
Ext AddDigit(Ext a, unsigned d) {
  if (a.sig == 0) return ExtOf(d);
  if (a.exp <= 0) {  // a is an integer below 2^64; the sum fits in 65 bits
    const U128 sum = U128{a.sig >> -a.exp} + d;
    if (sum >> 64 == 0) return ExtOf(static_cast<std::uint64_t>(sum));
    // The dropped bit is worth exactly half a unit. For 18446744073709551610 + 9 the halved sum is
    // odd, so the result is ...620 and not ...618.
    Ext r{static_cast<std::uint64_t>(sum >> 1), 1};
    if ((sum & 1) && (r.sig & 1)) RoundUp(r);  // a half: ties to even
    return r;
  }
  // a = sig * 2^exp, exp >= 1. From exp 5 on, d < 16 is less than half a unit in the last
  // place and the sum rounds back to a; below, the exact sum fits in 128 bits.
  if (a.exp >= 5) return a;
  const U128 exact = (U128{a.sig} << a.exp) + d;
  // The length is counted afresh because the digit can carry into a further bit, as when a has exp
  // 1 and all its bits set.
  const int bits = 128 - __builtin_clzll(static_cast<std::uint64_t>(exact >> 64));
  const int shift = bits - 64;
  Ext r{static_cast<std::uint64_t>(exact >> shift), shift};
  const U128 rest = exact & ((U128{1} << shift) - 1), half = U128{1} << (shift - 1);
  if (rest > half || (rest == half && (r.sig & 1))) RoundUp(r);
  return r;
}

}  // namespace

TModelFloat ModelStrToFloat(const std::string& text, char sep) {
  const std::string s = text.substr(0, text.find('\0'));  // a NUL ends the text
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::string digits;  // the mantissa's digits, the separator skipped
  long long fraction = 0;
  bool mantissa = false;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    digits += s[i];
    mantissa = true;
  }
  if (i < s.size() && s[i] == sep) {
    // A separator alone counts as a mantissa, so text holding nothing else reads as zero.
    mantissa = true;
    for (++i; i < s.size() && IsDigit(s[i]); ++i, ++fraction) digits += s[i];
  }
  if (!mantissa) return {};
  long long exponent = 0;
  bool exponentNegative = false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponentNegative = s[i++] == '-';
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      // Refuses a digit after 500 or more, so 4999 is the largest exponent. An E with no digits
      // after it means exponent 0.
      if (exponent >= 500) return {};
      exponent = exponent * 10 + (s[i] - '0');
    }
  }
  while (i < s.size() && s[i] == ' ') ++i;
  if (i != s.size()) return {};

  TModelFloat result;
  result.wellFormed = true;
  // The digits are read as one whole number, so each fraction digit lowers the power: 1.25E3 is
  // 125 * 10^1.
  const long long k = (exponentNegative ? -exponent : exponent) - fraction;
  Ext v{0, 0};
  bool infinite = false;
  // value := value * 10 + digit, each operation rounded.
  for (char c : digits) {
    if (infinite) break;
    v = AddDigit(Mul(v, ExtOf(10)), static_cast<unsigned>(c - '0'));
    infinite = v.sig != 0 && v.exp > kMaxFiniteExp;
  }
  // This test comes before the overflow test, so a mantissa that ran out of range still gives zero
  // here. It also keeps ScaleModel within the table of powers.
  if (k <= -5120) {
    v = {0, 0};
  } else {
    if (infinite) return {};  // beyond the extended range, and no division brings it back
    v = ScaleModel(v, static_cast<int>(k));
    if (v.sig != 0 && v.exp > kMaxFiniteExp) return {};
  }
  // Below the normal range the extended format has fewer than 64 significant bits, while the model
  // still rounds to 64, so such a value is not marked exact.
  result.exact = v.sig == 0 || v.exp >= kMinNormalExp;
  result.value = v.sig == 0 ? Extended() : ToExtended(v);
  if (negative) result.value = -result.value;
  return result;
}

std::optional<std::int32_t> ModelStrToInt(const std::string& text) {
  const std::string s = text.substr(0, text.find('\0'));
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const std::string rest = s.substr(i);
  std::size_t hex = 0;  // the prefix's length
  if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) hex = 1;
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) hex = 2;
  if (hex > 0) {
    const std::string digits = rest.substr(hex);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    int significant = 0;
    for (char c : digits) {
      const char* at = std::strchr("0123456789abcdef", c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
      if (c == '\0' || at == nullptr) return std::nullopt;
      // Leading zeros do not count towards the eight digits. The 32 bits are then taken as signed,
      // so $FFFFFFFF gives -1.
      if (value != 0 || c != '0') ++significant;
      if (significant > 8) return std::nullopt;
      value = value * 16 + static_cast<std::uint64_t>(at - "0123456789abcdef");
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  std::size_t j = 0;
  bool negative = false;
  if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) negative = rest[j++] == '-';
  if (j == rest.size()) return std::nullopt;
  Big magnitude;
  for (; j < rest.size(); ++j) {
    if (!IsDigit(rest[j])) return std::nullopt;
    magnitude.Mul(10);
    magnitude.Add(static_cast<std::uint32_t>(rest[j] - '0'));
    // Far beyond the range whatever follows; a megabyte of digits would cost minutes.
    if (magnitude.Bits() > 40) return std::nullopt;
  }
  // The negative side reaches one further: 2147483648 is accepted only with a minus sign.
  const Big limit = negative ? Big(std::uint64_t{1} << 31) : Big((std::uint64_t{1} << 31) - 1);
  if (Cmp(magnitude, limit) > 0) return std::nullopt;
  std::int64_t value = 0;
  for (int b = magnitude.Bits() - 1; b >= 0; --b) value = value * 2 + magnitude.Bit(b);
  return static_cast<std::int32_t>(negative ? -value : value);
}
