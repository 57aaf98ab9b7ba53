// Feeds arbitrary bytes to StrToFloat with either separator. A text that reads is
// written back by FloatToStr; within the normal Double range that text must read back
// to a number that FloatToStr writes identically.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "numtext/numtext.h"
#include "platform/exceptions.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WithEachSeparator(data, size, [](const std::string& text) {
    long double value;
    try {
      value = StrToFloat(text);
    } catch (const EConvertError& e) {
      Check(e.Message() ==
            "'" + std::string(text.c_str()) + "' is not a valid floating point value");
      return;
    }
    Check(std::isfinite(value));
    double x;
    try {
      x = ToDouble(value);
    } catch (const EOverflow&) {
      Check(std::fabs(value) > std::numeric_limits<double>::max());
      return;
    }
    const std::string written = FloatToStr(x);
    long double again = 0;
    try {
      again = StrToFloat(written);
    } catch (const EConvertError&) {
      Check(false);  // every written text reads
    }
    if (std::fabs(x) < std::numeric_limits<double>::min()) return;  // 0 and subnormals
    // "2.2250738585072E-308", from the smallest normal Double, reads below the normal range.
    if (std::fabs(again) < std::numeric_limits<double>::min()) return;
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
