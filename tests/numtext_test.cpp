#include "numtext/numtext.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numtext/decimal_exponent.h"
#include "platform/bit_cast.h"
#include "platform/double.h"
#include "platform/exceptions.h"
#include "tests/support/exact_model.h"
#include "tests/support/extended_print.h"

namespace {

// ---------------------------------------------------------------------------------------
// Helpers

// The text as it reads with `sep` as the separator: '.' and `sep` trade places, so
// "1,5" (malformed with '.') becomes "1.5" (malformed with ',').
std::string WithSep(std::string text, char sep) {
  // With sep '.' the first branch writes back the same character, so the text is unchanged. With
  // ',' the text "1.5." becomes "1,5,".
  for (char& c : text) {
    if (c == '.') {
      c = sep;
    } else if (c == sep) {
      c = '.';
    }
  }
  return text;
}

std::string FloatMessage(const std::string& text) {
  return "'" + text + "' is not a valid floating point value";
}

std::string IntegerMessage(const std::string& text) {
  return "'" + text + "' is not a valid integer value";
}

// The message of the EConvertError that `convert` raises, or "" when it raises none.
template <typename F>
std::string ConvertErrorOf(F convert) {
  // Only EConvertError is caught; an exception of another type leaves this function and fails the
  // test. The converted value is dropped, so callers that care about it check it separately.
  try {
    convert();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return "";
}

// Plain == holds between 0 and -0, so the sign bits are compared as well; without that, a "-0"
// read as 0 would pass.
bool SameExtended(Extended a, Extended b) { return a == b && SignBit(a) == SignBit(b); }

// Each test leaves the separator as it found it.
class NumberText : public ::testing::TestWithParam<char> {
 protected:
  // The separator is global state, so it must be set before the test body converts anything.
  // TearDown writes '.' and not a saved value; the plain tests further down that read texts such
  // as "0.1" count on finding '.'.
  void SetUp() override { DecimalSeparator = GetParam(); }
  void TearDown() override { DecimalSeparator = '.'; }
  char Sep() const { return GetParam(); }
};

// Test names may hold only letters, digits and underscores, so the separators are spelled as words
// instead of being used as the suffix.
INSTANTIATE_TEST_SUITE_P(Separators, NumberText, ::testing::Values('.', ','),
                         [](const auto& info) { return info.param == '.' ? "Point" : "Comma"; });

// Every 64-bit pattern is equally likely, so the exponents spread over the whole range, subnormals
// and negative numbers included. Infinities, NaNs and both zeros are drawn again.
double RandomFiniteDouble(std::mt19937_64& rng) {
  for (;;) {
    const double d = BitCast<double>(rng());
    if (std::isfinite(d) && d != 0) return d;
  }
}

// ---------------------------------------------------------------------------------------
// FloatToStr

TEST_P(NumberText, FloatToStrWritesFifteenSignificantDigitsInThreeLayouts) {
  struct Case {
    double x;
    const char* text;
  };
  // The layout is chosen after rounding: 999999999999999.9 rounds to 10^15 and so gets an
  // exponent, while 9.999999999999999E-5 rounds to 0.0001 and does not. The 0.1722716851215155 row
  // pins rounding in two steps: 18 digits end in 515500, which then goes up to 516, whereas a
  // single rounding to 15 digits would end in 515.
  const std::vector<Case> cases = {
      {0.0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {100, "100"},
      {-0.5, "-0.5"},
      {2.5, "2.5"},
      {-1234.5678, "-1234.5678"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {22.0 / 7, "3.14285714285714"},
      {0.1 + 0.2, "0.3"},
      {0.0001, "0.0001"},
      {9.999999999999999E-5, "0.0001"},  // rounds up to 0.0001 first
      {0.00001, "1E-5"},
      {1E-7, "1E-7"},
      {1.5E-10, "1.5E-10"},
      {0.000123456789012345678, "0.000123456789012346"},
      {-0.00099999999999999991, "-0.001"},
      {0.1722716851215155, "0.172271685121516"},  // ...5154999|83: its 16th-18th digits are 500
      {123456789012345.0, "123456789012345"},
      {100000000000000.0, "100000000000000"},
      {1e15, "1E15"},
      {999999999999999.9, "1E15"},
      {999999999999999.0, "999999999999999"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1e20, "1E20"},
      {-1e20, "-1E20"},
      {1.5E300, "1.5E300"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {std::numeric_limits<double>::min(), "2.2250738585072E-308"},
      {1e-323, "9.88131291682493E-324"},  // the Double nearest 1e-323 is 2 * 2^-1074
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToStr(c.x), WithSep(c.text, Sep())) << c.text;
  }
}

// The Doubles within three units of the last place of 10^n, for every n of the Double
// range: a digit count taken from a logarithm goes wrong right here.
std::vector<double> DoublesNearPowersOfTen() {
  std::vector<double> xs;
  // The range starts at -322 because 10^-323 is stored as only two units of 2^-1074, and three
  // steps down from it would reach zero, which has no decimal exponent. From each power the loop
  // steps down three neighbours and then collects seven values upwards, so the power stays inside
  // the window even if pow is off by a unit.
  for (int n = -322; n <= 308; ++n) {
    double x = std::pow(10.0, n);
    for (int i = 0; i < 3; ++i) x = std::nextafter(x, 0.0);
    for (int i = 0; i < 7 && std::isfinite(x); ++i, x = std::nextafter(x, INFINITY)) {
      xs.push_back(x);
    }
  }
  return xs;
}

TEST(DecimalExponent, IsExactAtPowersOfTen) {
  for (double x : DoublesNearPowersOfTen()) {
    // The exponent e is the one for which 10^(e-1) <= x < 10^e, that is, x = 0.d * 10^e with a
    // nonzero first digit. So 1.0 gives 1, and the smallest subnormal, about 0.494 * 10^-323,
    // gives -323.
    const int e = DecimalExponent(x);
    ASSERT_TRUE(CompareWithPow10(x, e - 1) >= 0 && CompareWithPow10(x, e) < 0) << x << " " << e;
  }
  EXPECT_EQ(DecimalExponent(1.0), 1);
  EXPECT_EQ(DecimalExponent(0.0001), -3);  // the Double lies above 10^-4
  EXPECT_EQ(DecimalExponent(1e22), 23);    // 10^22 is a Double
  EXPECT_EQ(DecimalExponent(std::numeric_limits<double>::denorm_min()), -323);
  EXPECT_EQ(DecimalExponent(std::numeric_limits<double>::max()), 309);
}

TEST_P(NumberText, FloatToStrFindsTheDecimalExponentExactlyAtPowersOfTen) {
  for (double x : DoublesNearPowersOfTen()) {
    // Digits and exponent are compared, not the text, so this holds whichever layout FloatToStr
    // picked.
    ASSERT_EQ(ParseDigits(FloatToStr(x), Sep()), ModelDigits(x)) << x;
  }
}

TEST_P(NumberText, FloatToStrAgreesWithAnExactModelOnRandomDoubles) {
  std::mt19937_64 rng(20240611);
  // A fixed seed makes a failing draw come back on the next run.
  for (int i = 0; i < 4000; ++i) {
    const double x = RandomFiniteDouble(rng);
    const std::string text = FloatToStr(x);
    // The sign is checked on its own because the model is given the absolute value.
    ASSERT_EQ(text[0] == '-', x < 0) << text;
    ASSERT_EQ(ParseDigits(text, Sep()), ModelDigits(std::fabs(x))) << text;
  }
  // Doubles nearest to 16-digit decimals ending in 5 sit where the two roundings meet.
  std::uniform_int_distribution<std::uint64_t> mantissa(100000000000000, 999999999999999);
  std::uniform_int_distribution<int> exponent(-320, 290);
  for (int i = 0; i < 4000; ++i) {
    const std::string decimal =
        std::to_string(mantissa(rng)) + "5e" + std::to_string(exponent(rng));
    const double x = ToDouble(StrToFloat(WithSep(decimal, Sep())));
    ASSERT_EQ(ParseDigits(FloatToStr(x), Sep()), ModelDigits(x)) << decimal;
  }
}

TEST_P(NumberText, FifteenDigitNumbersComeBackAsTheyWereWritten) {
  struct Case {
    const char* in;
    const char* out;
  };
  const std::vector<Case> cases = {
      {"0.1", "0.1"},
      {"2.50", "2.5"},
      {"1e20", "1E20"},
      {"-0.0001234", "-0.0001234"},
      {"123456789012345", "123456789012345"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToStr(ToDouble(StrToFloat(WithSep(c.in, Sep())))), WithSep(c.out, Sep()));
  }
  // Any 1 to 15 digits at any exponent of the normal range.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    // The first digit is 1 to 9 and trailing zeros are removed below, because the Decimal compared
    // at the end has to be in its one shortest form: "0.25e3" must come back as digits "25" with
    // exponent 3.
    std::string digits = std::to_string(1 + rng() % 9);
    const int count = 1 + static_cast<int>(rng() % 15);
    while (static_cast<int>(digits.size()) < count) digits += static_cast<char>('0' + rng() % 10);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Staying within the normal range matters: there a Double preserves any 15 decimal digits,
    // while a subnormal has fewer bits and could lose some.
    const int e = -306 + static_cast<int>(rng() % 614);  // 0.d * 10^e within [1e-307, 1e308)
    const std::string text = "0." + digits + "e" + std::to_string(e);
    const double x = ToDouble(StrToFloat(WithSep(text, Sep())));
    ASSERT_EQ(ParseDigits(FloatToStr(x), Sep()), (Decimal{digits, e})) << text;
  }
}

// ---------------------------------------------------------------------------------------
// StrToFloat

TEST_P(NumberText, StrToFloatAcceptsTheWrittenForms) {
  struct Case {
    const char* text;
    Extended value;
  };
  // Decimals that are no binary number: the extended number nearest to their quotient.
  const Extended quarterPercent = ToExtended(Div(ExtOf(25), Power(4)));
  const Extended decimal1234 = ToExtended(Div(ExtOf(12345678), Power(4)));
  // The extended number nearest to 10^-400, as the compiler reads 1e-400L on x86-64.
  const Extended tenToMinus400 = ExtendedFromBits({0x3ace, 0x95fe7e07c91efafa});
  // Digits may be missing on either side of the separator and after the "e", so "." reads as 0 and
  // "1E+" as 1. Spaces are accepted at both ends, and a minus sign survives on a zero, which is
  // why the results are compared with SameExtended.
  const std::vector<Case> cases = {
      {"3.25", Extended(3.25)},
      {" 3.25 ", Extended(3.25)},
      {"+3.25", Extended(3.25)},
      {"3.25e0", Extended(3.25)},
      {"   3.25E+0   ", Extended(3.25)},
      {"5.", Extended(5)},
      {"00005", Extended(5)},
      {"+.5", Extended(0.5)},
      {".", Extended()},
      {"-.", Extended(-0.0)},
      {"-0", Extended(-0.0)},
      {"-0.0e-7", Extended(-0.0)},
      {"1e", Extended(1)},
      {".e", Extended()},
      {"1E+", Extended(1)},
      {"1e-", Extended(1)},
      {"2.5e-3", quarterPercent},
      {"1.5E+3", Extended(1500)},
      {"-1234.5678", -decimal1234},
      {"1e0500", ToExtended(Power(500))},
      {"1e-400", tenToMinus400},
      {"1e-4960", Extended()},  // below the smallest extended subnormal
      // 2^64 + 1 rounds to 2^64 on the way; the digit after it does not bring it back.
      {"184467440737095516170", Ldexp(Extended(10), 64)},
  };
  for (const Case& c : cases) {
    const std::string text = WithSep(c.text, Sep());
    EXPECT_PRED2(SameExtended, StrToFloat(text), c.value) << text;
  }
}

TEST_P(NumberText, StrToFloatLeavesOverflowAndUnderflowToTheStore) {
  // 10^-400 is a nonzero extended number, as the table above shows; it becomes zero only when
  // narrowed to a Double.
  EXPECT_EQ(ToDouble(StrToFloat("1e-400")), 0.0);
  EXPECT_EQ(ToDouble(StrToFloat(WithSep("-0.5e-323", Sep()))), -std::ldexp(1.0, -1074));
  // The last text is what FloatToStr writes for the largest Double. Its 15 digits were rounded up,
  // so it lies beyond that Double by more than half a unit of the last place, and reading it back
  // overflows. All five values still fit an Extended.
  for (const char* text : {"1e400", "1e999", "1e4932", "-1e4932", "1.79769313486232E308"}) {
    const std::string t = WithSep(text, Sep());
    Extended value{};
    ASSERT_NO_THROW(value = StrToFloat(t)) << t;
    EXPECT_THROW(ToDouble(value), EOverflow) << t;
  }
}

TEST_P(NumberText, StrToFloatRejectsEverythingElseQuotingTheText) {
  // Values out of the extended range get the same message as bad syntax. "1e-5000" is refused too,
  // although "1e-4960" is read as 0: its last digit is left over once the exponent has reached
  // 500. Tabs do not count as blanks, not even at the ends.
  const std::vector<std::string> texts = {
      "1e4933",
      "1e5000",
      "1e-5000",
      "1e0005000",
      "-1e4933",
      "",
      " ",
      "-",
      "+",
      "e5",
      "1,5",
      "1 000",
      "1e5.5",
      "--1",
      "1-",
      "0x10",
      "Inf",
      "NaN",
      "1.5.",
      "1..5",
      "1\t2",
      "12\t",
      "\t12",
      "1e+-2",
      "1ee2",
      "+-1",
      "1e 2",
      "1E5E",
      "1" + std::string(4940, '0'),  // 10^4940: beyond the extended range
  };
  for (const std::string& raw : texts) {
    const std::string text = WithSep(raw, Sep());
    // The quoted text is the whole input, with its spaces and the separator as typed, not a
    // trimmed copy.
    EXPECT_EQ(ConvertErrorOf([&] { StrToFloat(text); }), FloatMessage(text)) << text;
  }
}

TEST_P(NumberText, StrToFloatStopsAtNul) {
  // The length is passed explicitly because building a string from a bare literal would stop at
  // the NUL and leave nothing to test.
  const std::string twoAndAHalf = "2" + std::string(1, Sep()) + "5" + std::string("\0x", 2);
  EXPECT_EQ(StrToFloat(twoAndAHalf), Extended(2.5));
  EXPECT_EQ(StrToFloat(std::string("7 \0 1", 5)), Extended(7));
  // The message quotes what the conversion read.
  EXPECT_EQ(ConvertErrorOf([] { StrToFloat(std::string("x\0y", 3)); }), FloatMessage("x"));
  // The literal is split in two because a backslash zero directly followed by 1 would be read as
  // one octal escape, not as a NUL and a digit.
  EXPECT_EQ(ConvertErrorOf([] {
              StrToFloat(
                  std::string("\0"
                              "1",
                              2));
            }),
            FloatMessage(""));
}

TEST(StrToFloat, ReadsTheSeparatorOfTheMoment) {
  DecimalSeparator = ',';
  EXPECT_EQ(StrToFloat("1,5"), Extended(1.5));
  EXPECT_EQ(ConvertErrorOf([] { StrToFloat("1.5"); }), FloatMessage("1.5"));
  // Going back to '.' last also leaves the global as the later tests need it; a failed EXPECT
  // above does not end the test, so this line is still reached.
  DecimalSeparator = '.';
  EXPECT_EQ(StrToFloat("1.5"), Extended(1.5));
  EXPECT_EQ(ConvertErrorOf([] { StrToFloat("1,5"); }), FloatMessage("1,5"));
}

TEST(StrToFloat, ExponentDigitsAreReadWhileTheExponentIsBelow500) {
  struct Case {
    const char* text;
    bool wellFormed;
  };
  // The limit is checked before each digit. "1e4999" passes 4, 49 and 499, all below 500, and
  // takes the last 9; "1e5000" reaches 500 after three digits, so its final 0 remains as stray
  // text. Leading zeros leave the exponent at 0 and cost nothing.
  const std::vector<Case> cases = {
      {"1e499", true},   {"1e0500", true},  {"1e00000499", true}, {"1e4999", false},
      {"1e-4999", true}, {"1e5000", false}, {"1e-5000", false},   {"1e49999", false},
  };
  // 1e4999 reads its four digits but lies beyond the extended range.
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertErrorOf([&] { StrToFloat(c.text); }).empty(), c.wellFormed) << c.text;
  }
  EXPECT_EQ(StrToFloat("1e-4999"), Extended());
}

TEST(StrToFloat, ScalesWithThreeNearestPowersOfTen) {
  // A single power read alone: "1e<n>" is exactly the extended number nearest to 10^n.
  std::vector<int> powers;
  // The three lists hold the parts a scale splits into: 0 to 31, multiples of 32 up to 480, and
  // multiples of 512 up to 4608. For example 4900 = 4608 + 288 + 4. The parts add up to at most
  // 5119, hence the boundary at 5120 tested below.
  for (int k = 0; k < 32; ++k) powers.push_back(k);
  for (int i = 1; i < 16; ++i) powers.push_back(32 * i);
  for (int i = 1; i < 10; ++i) powers.push_back(512 * i);
  for (int n : powers) {
    EXPECT_EQ(StrToFloat("1e" + std::to_string(n)), ToExtended(Power(n))) << n;
  }
  // Random mantissas of up to 19 digits (accumulated exactly) at random scales.
  std::mt19937_64 rng(99);
  for (int i = 0; i < 3000; ++i) {
    // Values below 10^19 fit in 64 bits, the width of an extended mantissa, so reading the digits
    // adds no rounding and only the scaling is under test.
    const std::uint64_t digits = rng() % 10000000000000000000u;
    const std::string all = std::to_string(digits);
    // The separator lands at a random place and the written exponent makes up for it, so the scale
    // remains k. Digits 12345 with fraction 2 and k = 7 give "123.45e9", which is 12345 * 10^7.
    const int fraction = static_cast<int>(rng() % (all.size() + 1));
    const int k = -4900 + static_cast<int>(rng() % 9801);
    const std::string text = all.substr(0, all.size() - fraction) + "." +
                             all.substr(all.size() - fraction) + "e" + std::to_string(k + fraction);
    ASSERT_EQ(StrToFloat(text), ToExtended(ScaleModel(ExtOf(digits), k))) << text;
  }
  // With 5120 fraction digits or more the result is 0, even where the digits say 1; one
  // digit fewer and the accumulated 10^5119 is beyond the extended range.
  const std::string zeros5120(5120, '0');
  EXPECT_PRED2(SameExtended, StrToFloat("1." + zeros5120), Extended());
  // The sign outlives the collapse to zero: the result must be -0, which == alone would not tell
  // from 0.
  EXPECT_PRED2(SameExtended, StrToFloat("-1." + zeros5120), -Extended());
  EXPECT_FALSE(ConvertErrorOf([&] { StrToFloat("1." + zeros5120.substr(1)); }).empty());
  // Only k = e - f counts: 5120 fraction digits and "e4999" make 10^-121.
  EXPECT_EQ(StrToFloat("0." + zeros5120.substr(1) + "1e4999"),
            ToExtended(ScaleModel(ExtOf(1), -121)));
  // 4000 zeros and a 1 make 4001 fraction digits, and 4000 - 4001 = -1, so the value is exactly
  // the nearest extended number to one tenth.
  EXPECT_EQ(StrToFloat("0." + std::string(4000, '0') + "1e4000"),
            ToExtended(Div(ExtOf(1), Power(1))));
}

TEST(FloatingPoint, ConversionsLeaveNoFlagPending) {
#ifndef FE_DIVBYZERO
  // The FE_ macros are defined only where the flag is supported, so the choice is made by the
  // preprocessor; the other branch would not compile without them.
  GTEST_SKIP() << "this processor keeps no floating-point exception flags (WebAssembly)";
#else
  // Clears the flags, runs the conversion and returns the flags it left. A conversion error is
  // swallowed so that the failing path is measured too. Reading 0.1 is inexact by nature, yet the
  // result has to be 0.
  const auto quiet = [](auto convert) {
    std::feclearexcept(FE_ALL_EXCEPT);
    try {
      convert();
    } catch (const EConvertError&) {
    }
    return std::fetestexcept(FE_ALL_EXCEPT);
  };
  EXPECT_EQ(quiet([] { StrToFloat("1e-4945"); }), 0);  // an extended subnormal
  EXPECT_EQ(quiet([] { StrToFloat("1e4999"); }), 0);   // overflow, malformed
  EXPECT_EQ(quiet([] { StrToFloat("0.1"); }), 0);
  EXPECT_EQ(quiet([] { StrToFloat("1e-400"); }), 0);
  EXPECT_EQ(quiet([] { FloatToStr(1.0 / 3); }), 0);
  EXPECT_EQ(quiet([] { FloatToStr(std::numeric_limits<double>::denorm_min()); }), 0);
  EXPECT_EQ(quiet([] { FloatToStr(std::numeric_limits<double>::max()); }), 0);
  // Flags the caller had raised before stay raised.
  std::feclearexcept(FE_ALL_EXCEPT);
  // A conversion that simply cleared all flags on its way out would pass the checks above but fail
  // here: the caller's flag must remain, with none added.
  std::feraiseexcept(FE_DIVBYZERO);
  StrToFloat("0.1");
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_DIVBYZERO);
  // The flags belong to the thread, so the one raised here is cleared before other tests run.
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

// ---------------------------------------------------------------------------------------
// StrToInt and IntToStr

TEST(StrToInt, ReadsDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // Hexadecimal digits give the 32-bit pattern, so $80000000 is the smallest integer and $FFFFFFFF
  // is -1. Decimal text is checked against the signed range instead. "$", "0x" and a bare "x" in
  // either case all introduce hexadecimal.
  const std::vector<Case> cases = {
      {"3", 3},
      {" 3", 3},
      {"+3", 3},
      {" +3", 3},
      {"003", 3},
      {"-3", -3},
      {"0", 0},
      {"-0", 0},
      {"   -000000000000002147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483647", std::numeric_limits<std::int32_t>::max()},
      {"$A", 10},
      {"0x0A", 10},
      {"XA", 10},
      {"x0a", 10},
      {"0XfF", 255},
      {" $7FFFFFFF", std::numeric_limits<std::int32_t>::max()},
      {"$80000000", std::numeric_limits<std::int32_t>::min()},
      {"$FFFFFFFF", -1},
      {"$0000000000FFFFFFFF", -1},  // leading zeros are not counted
  };
  for (const Case& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RejectsEverythingElseQuotingTheText) {
  // Unlike StrToFloat, StrToInt refuses a trailing space. A sign cannot be combined with a
  // hexadecimal prefix, and nine significant hexadecimal digits are too many.
  const std::vector<std::string> texts = {
      "2147483648", "-2147483649", "99999999999", "$100000000", "3 ",   "3.0", "3,", "",
      "-",          "$",           "0x",          "-$A",        "+0x1", "\t3", " ",  "1e3",
      "$G",         "0x-1",        "00x1",        "$ 1",        "3a",   "--3",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(ConvertErrorOf([&] { StrToInt(text); }), IntegerMessage(text)) << text;
  }
  EXPECT_EQ(StrToInt(std::string("12\0 x", 5)), 12);
  EXPECT_EQ(ConvertErrorOf([] {
              StrToInt(
                  std::string("$\0"
                              "1",
                              3));
            }),
            IntegerMessage("$"));
}

TEST(IntToStr, WritesPlainDecimal) {
  EXPECT_EQ(IntToStr(std::int32_t{0}), "0");
  EXPECT_EQ(IntToStr(std::int32_t{7}), "7");
  EXPECT_EQ(IntToStr(std::int32_t{-10}), "-10");
  // The smallest value has no positive counterpart in its type, so writing it by negating first
  // would overflow; the 64-bit minimum below tests the same edge.
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int32_t>::max()), "2147483647");
  EXPECT_EQ(IntToStr(std::int64_t{1234567890123}), "1234567890123");
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
  // Every 32-bit text reads back.
  std::mt19937 rng(3);
  for (int i = 0; i < 1000; ++i) {
    // Draws of 2^31 and above become negative in the cast, so both signs are covered.
    const auto n = static_cast<std::int32_t>(rng());
    ASSERT_EQ(StrToInt(IntToStr(n)), n);
  }
}

}  // namespace
