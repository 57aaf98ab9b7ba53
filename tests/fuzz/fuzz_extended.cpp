// The software extended type against the x87 unit, bit for bit: every 24 bytes are two
// operands of 10 bytes each and a power of two, and every operation on them must agree. The
// same bytes read as Doubles are the operands of the determinant's two steps, which must give
// what the same operations through the extended type give.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tests/support/extended_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kRecord = 24;
  for (; size >= kRecord; data += kRecord, size -= kRecord) {
    ExtendedBits a, b;
    std::int32_t scale;
    std::memcpy(&a.significand, data, 8);
    std::memcpy(&a.signExponent, data + 8, 2);
    std::memcpy(&b.significand, data + 10, 8);
    std::memcpy(&b.signExponent, data + 18, 2);
    std::memcpy(&scale, data + 20, 4);
    // Powers beyond the exponent range all give 0 or infinity; keep the interesting ones.
    scale %= 40000;
    if (!FirstDifference(Canonical(a), Canonical(b), scale).empty()) __builtin_trap();
    double x, y, z, w;
    std::memcpy(&x, data, 8);
    std::memcpy(&y, data + 8, 8);
    std::memcpy(&z, data + 16, 8);
    std::memcpy(&w, data + 4, 8);
    if (!FirstStepDifference(x, y, z, w).empty()) __builtin_trap();
  }
  return 0;
}
