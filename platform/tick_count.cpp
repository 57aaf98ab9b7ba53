/*
 * Supplies timing ticks from the steady clock.
 */
#include "platform/tick_count.h"

#include <chrono>

std::uint32_t GetTickCount() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Narrowing reduces modulo 2^32, which TickDifference relies on: 4294967301 becomes 5.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()));
}
