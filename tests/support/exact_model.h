// An independent model of the number text, for the tests and the fuzzers: exact integers, a
// software extended number without exponent limits, and the conversions written from their
// rules alone. Slow and plain on purpose; nothing here shares code with numtext/.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/extended.h"

__extension__ typedef unsigned __int128 U128;

// A non-negative integer of any size.
class Big {
 public:
  explicit Big(std::uint64_t v = 0);
  void Mul(std::uint32_t f);
  void Add(std::uint32_t v);
  Big Shifted(int bits) const;
  int Bits() const;
  bool Bit(int i) const;
  friend int Cmp(const Big& a, const Big& b);

 private:
  std::vector<std::uint32_t> w_;
};

// 10^n exactly, 0 <= n <= 4608.
const Big& Pow10Big(int n);

// sig * 2^exp with the top bit of sig set (or sig 0): the 64-bit significand of the
// extended format, without its exponent limits.
struct Ext {
  std::uint64_t sig;
  int exp;
};

Ext ExtOf(std::uint64_t v);
Ext ExtOfDouble(double d);
// The Ext nearest to the integer n, ties to even.
Ext NearestExt(const Big& n);
// The product and the quotient, rounded to nearest, ties to even.
Ext Mul(Ext a, Ext b);
Ext Div(Ext a, Ext b);
// The Ext nearest to 10^n.
Ext Power(int n);
// value * 10^k or value / 10^-k by the three factors, each rounded.
Ext ScaleModel(Ext v, int k);
// Exact while x lies in the normal extended range.
Extended ToExtended(Ext x);

// Sign of x - 10^n, exactly, for a positive Double x.
int CompareWithPow10(double x, int n);

struct Decimal {
  std::string digits;  // 1 to 15 digits, no leading or trailing zero
  int e;               // value = 0.digits * 10^e
  bool operator==(const Decimal&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Decimal& d);

// The digits and exponent that FloatToStr's two roundings give for a positive Double.
Decimal ModelDigits(double x);
// The digits and exponent read back out of a FloatToStr text (sign dropped).
Decimal ParseDigits(const std::string& text, char sep);

// What StrToFloat must give for text with sep as the separator.
struct TModelFloat {
  bool wellFormed = false;
  // The value bit for bit. Only where the result is 0 or lies in the normal extended range:
  // below it the system rounds once more to the fewer bits of a subnormal, which the model
  // leaves alone; then exact is false and value is the model's 64-bit rounding.
  bool exact = false;
  Extended value{};
};
TModelFloat ModelStrToFloat(const std::string& text, char sep);

// What StrToInt must give for text; nothing for a malformed one.
std::optional<std::int32_t> ModelStrToInt(const std::string& text);
