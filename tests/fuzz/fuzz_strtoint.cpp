// Feeds arbitrary bytes to StrToInt with either separator and checks the value against the
// model of the tests: a text is malformed exactly when the model says so, and a value read is
// the model's. An integer that reads is written by IntToStr and must read back as itself; a
// rejected text is quoted exactly.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "numtext/numtext.h"
#include "platform/exceptions.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/exact_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WithEachSeparator(data, size, [](const std::string& text) {
    const std::optional<std::int32_t> model = ModelStrToInt(text);
    try {
      const std::int32_t value = StrToInt(text);
      Check(model.has_value() && *model == value);
      const std::string written = IntToStr(value);
      Check(StrToInt(written) == value);
      Check(IntToStr(static_cast<std::int64_t>(value)) == written);
    } catch (const EConvertError& e) {
      Check(!model.has_value());
      Check(e.Message() == "'" + std::string(text.c_str()) + "' is not a valid integer value");
    }
  });
  return 0;
}
