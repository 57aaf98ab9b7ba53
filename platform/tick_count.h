// The millisecond tick counter that timings are read from.
#pragma once

#include <cstdint>

// Milliseconds from a monotonic clock, as an unsigned 32-bit count that wraps to 0 after
// 2^32 - 1.
std::uint32_t GetTickCount();

// t2 - t1 modulo 2^32: the true elapsed time even when the counter wrapped in between.
//   TickDifference(4294967290, 5) -> 11
constexpr std::uint32_t TickDifference(std::uint32_t t1, std::uint32_t t2) {
  return static_cast<std::uint32_t>(t2 - t1);
}
