// What the number-text fuzz targets share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "numtext/numtext.h"

// Ends the run where libFuzzer, or the replay, reports it together with the input.
inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Runs test on the bytes as a text once with each decimal separator that a user's locale
// gives; DecimalSeparator is '.' again afterwards.
template <class Test>
void WithEachSeparator(const std::uint8_t* data, std::size_t size, Test test) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char sep : {'.', ','}) {
    DecimalSeparator = sep;
    test(text);
  }
  DecimalSeparator = '.';
}
