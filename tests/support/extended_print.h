// Test failure messages show an extended value by its encoding.
#pragma once

#include <cstdint>
#include <ios>
#include <ostream>

#include "platform/extended.h"

inline std::ostream& operator<<(std::ostream& os, ExtendedBits b) {
  const auto flags = os.flags();
  os << std::hex << "{0x" << b.signExponent << ", 0x" << b.significand << "}";
  os.flags(flags);
  return os;
}

inline std::ostream& operator<<(std::ostream& os, SoftExtended x) { return os << BitsOf(x); }
