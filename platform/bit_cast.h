// The object representation of one trivially copyable type read as another of the same size.
// std::bit_cast does this, but not every standard library we build with has it (Debian 12's
// WebAssembly toolchain lacks it); a copy of the bytes is what it does, and compilers turn the
// copy into a plain move. Unlike std::bit_cast this is no constant expression.
//   BitCast<std::uint64_t>(1.0) -> 0x3ff0000000000000
#pragma once

#include <cstring>
#include <type_traits>

template <class To, class From>
inline To BitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "BitCast: the two types differ in size");
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                "BitCast: both types must be trivially copyable");
  static_assert(std::is_trivially_default_constructible_v<To>,
                "BitCast: the target type is built empty before the copy");
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}
