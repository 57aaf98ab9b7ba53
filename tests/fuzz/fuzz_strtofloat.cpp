// Feeds arbitrary bytes to StrToFloat with either separator and checks every value against
// the exact model of the tests, bit for bit: a text is malformed exactly when the model says
// so, and a value read is the model's to the last bit (below the normal extended range, where
// the system rounds once more to a subnormal, it must at least lie there). A value stored as
// a Double is written by FloatToStr with the model's digits, and within the normal Double
// range that text reads back to a number that FloatToStr writes identically.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "numtext/numtext.h"
#include "platform/exceptions.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/exact_model.h"

namespace {

bool SameBits(Extended a, Extended b) { return BitsOf(a) == BitsOf(b); }

// The smallest normal extended number, 2^-16382.
constexpr Extended kSmallestNormal = ExtendedFromBits({1, std::uint64_t{1} << 63});

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WithEachSeparator(data, size, [](const std::string& text) {
    const TModelFloat model = ModelStrToFloat(text, DecimalSeparator);
    Extended value;
    try {
      value = StrToFloat(text);
    } catch (const EConvertError& e) {
      Check(!model.wellFormed);
      Check(e.Message() ==
            "'" + std::string(text.c_str()) + "' is not a valid floating point value");
      return;
    }
    Check(model.wellFormed);
    if (model.exact) {
      Check(SameBits(value, model.value));
    } else {
      Check(Abs(value) <= kSmallestNormal && SignBit(value) == SignBit(model.value));
    }
    double x;
    try {
      x = ToDouble(value);
    } catch (const EOverflow&) {
      Check(Abs(value) > Extended(std::numeric_limits<double>::max()));
      return;
    }
    const std::string written = FloatToStr(x);
    if (x != 0) {
      Check((written[0] == '-') == std::signbit(x));
      Check(ParseDigits(written, DecimalSeparator) == ModelDigits(std::fabs(x)));
    }
    Extended again{};
    try {
      again = StrToFloat(written);
    } catch (const EConvertError&) {
      Check(false);  // every written text reads
    }
    if (std::fabs(x) < std::numeric_limits<double>::min()) return;  // 0 and subnormals
    // "2.2250738585072E-308", from the smallest normal Double, reads below the normal range.
    if (Abs(again) < Extended(std::numeric_limits<double>::min())) return;
    double y;
    try {
      y = ToDouble(again);
    } catch (const EOverflow&) {
      return;  // "1.79769313486232E308" lies beyond the largest Double
    }
    Check(FloatToStr(y) == written);
  });
  return 0;
}
