// The extended type: the software implementation gives the x87 unit's bits. The tables
// hold results taken from the x87 unit; on x86-64 the unit itself is checked against them
// too, and against the software type on random operands.
#include "platform/extended.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/bit_cast.h"
#include "platform/double.h"
#include "tests/support/extended_check.h"
#include "tests/support/extended_print.h"
#include "tests/support/row_name.h"

namespace {

// One table row for both the software type and the x87 unit. Operands and result are bit patterns:
// the top bit of the first number is the sign, the other 15 the exponent biased by 16383, and the
// significand shows its leading 1 as bit 63. So the result of 1 / 3, {0x3ffd, 0xaaaaaaaaaaaaaaab},
// is 2^(16381 - 16383) times about 1.3333.
struct OpCase {
  const char* name;
  ExtendedOp op;
  // The order counts for kSub and kDiv: a is the minuend or the dividend, b the subtrahend or the
  // divisor.
  ExtendedBits a, b, result;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OpCase. Without it a failure would print the row as raw bytes.
void PrintTo(const OpCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

// Each row runs alone as TiesDenormalsAndTheOverflowEdge/Operation.GivesTheX87Bits/<name>.
const std::vector<OpCase> kOperations = {
    {"1 + 2^-64: a tie, to even",
     ExtendedOp::kAdd,
     {0x3fff, 0x8000000000000000},
     {0x3fbf, 0x8000000000000000},
     {0x3fff, 0x8000000000000000}},
    {"(1 + 2^-63) + 2^-64: a tie, to even",
     ExtendedOp::kAdd,
     {0x3fff, 0x8000000000000001},
     {0x3fbf, 0x8000000000000000},
     {0x3fff, 0x8000000000000002}},
    {"1 - 2^-65: a tie below 1",
     ExtendedOp::kSub,
     {0x3fff, 0x8000000000000000},
     {0x3fbe, 0x8000000000000000},
     {0x3fff, 0x8000000000000000}},
    {"1.5 * (1 + 2^-63): a tie",
     ExtendedOp::kMul,
     {0x3fff, 0xc000000000000000},
     {0x3fff, 0x8000000000000001},
     {0x3fff, 0xc000000000000002}},
    {"(2^64 - 1) * (2^64 - 1)",
     ExtendedOp::kMul,
     {0x403e, 0xffffffffffffffff},
     {0x403e, 0xffffffffffffffff},
     {0x407e, 0xfffffffffffffffe}},
    {"1 / 3",
     ExtendedOp::kDiv,
     {0x3fff, 0x8000000000000000},
     {0x4000, 0xc000000000000000},
     {0x3ffd, 0xaaaaaaaaaaaaaaab}},
    {"2 / 3",
     ExtendedOp::kDiv,
     {0x4000, 0x8000000000000000},
     {0x4000, 0xc000000000000000},
     {0x3ffe, 0xaaaaaaaaaaaaaaab}},
    {"1 / 10",
     ExtendedOp::kDiv,
     {0x3fff, 0x8000000000000000},
     {0x4002, 0xa000000000000000},
     {0x3ffb, 0xcccccccccccccccd}},
    {"(2^64 - 1) / (2^63 + 1)",
     ExtendedOp::kDiv,
     {0x403e, 0xffffffffffffffff},
     {0x403e, 0x8000000000000001},
     {0x3fff, 0xfffffffffffffffd}},
    {"(1 + 2^-63) - 1",
     ExtendedOp::kSub,
     {0x3fff, 0x8000000000000001},
     {0x3fff, 0x8000000000000000},
     {0x3fc0, 0x8000000000000000}},
    {"1 - (1 - 2^-64)",
     ExtendedOp::kSub,
     {0x3fff, 0x8000000000000000},
     {0x3ffe, 0xffffffffffffffff},
     {0x3fbf, 0x8000000000000000}},
    {"x - x is +0",
     ExtendedOp::kSub,
     {0x3ffb, 0xcccccccccccccccd},
     {0x3ffb, 0xcccccccccccccccd},
     {0x0000, 0x0000000000000000}},
    {"-0 + -0",
     ExtendedOp::kAdd,
     {0x8000, 0x0000000000000000},
     {0x8000, 0x0000000000000000},
     {0x8000, 0x0000000000000000}},
    {"0 * -1",
     ExtendedOp::kMul,
     {0x0000, 0x0000000000000000},
     {0xbfff, 0x8000000000000000},
     {0x8000, 0x0000000000000000}},
    {"2^16000 + 1",
     ExtendedOp::kAdd,
     {0x7e7f, 0x8000000000000000},
     {0x3fff, 0x8000000000000000},
     {0x7e7f, 0x8000000000000000}},
    {"2^16000 - 2^15935: a tie",
     ExtendedOp::kSub,
     {0x7e7f, 0x8000000000000000},
     {0x7e3e, 0x8000000000000000},
     {0x7e7f, 0x8000000000000000}},
    {"2^16000 * 2^-16000",
     ExtendedOp::kMul,
     {0x7e7f, 0x8000000000000000},
     {0x017f, 0x8000000000000000},
     {0x3fff, 0x8000000000000000}},
    {"1 + 2^-200",
     ExtendedOp::kAdd,
     {0x3fff, 0x8000000000000000},
     {0x3f37, 0x8000000000000000},
     {0x3fff, 0x8000000000000000}},
    {"-1 + 2^-200",
     ExtendedOp::kAdd,
     {0xbfff, 0x8000000000000000},
     {0x3f37, 0x8000000000000000},
     {0xbfff, 0x8000000000000000}},
    {"smallest denormal * 0.5: a tie, to 0",
     ExtendedOp::kMul,
     {0x0000, 0x0000000000000001},
     {0x3ffe, 0x8000000000000000},
     {0x0000, 0x0000000000000000}},
    {"3 smallest denormals * 0.5: a tie, to even",
     ExtendedOp::kMul,
     {0x0000, 0x0000000000000003},
     {0x3ffe, 0x8000000000000000},
     {0x0000, 0x0000000000000002}},
    {"largest denormal + smallest",
     ExtendedOp::kAdd,
     {0x0000, 0x7fffffffffffffff},
     {0x0000, 0x0000000000000001},
     {0x0001, 0x8000000000000000}},
    {"smallest normal - smallest denormal",
     ExtendedOp::kSub,
     {0x0001, 0x8000000000000000},
     {0x0000, 0x0000000000000001},
     {0x0000, 0x7fffffffffffffff}},
    {"2^-16382 * (1 - 2^-64): up into the normal range",
     ExtendedOp::kMul,
     {0x0001, 0x8000000000000000},
     {0x3ffe, 0xffffffffffffffff},
     {0x0001, 0x8000000000000000}},
    {"2^-8000 * 2^-8440",
     ExtendedOp::kMul,
     {0x20bf, 0x8000000000000000},
     {0x1f07, 0x8000000000000000},
     {0x0000, 0x0000000000000020}},
    {"2^-8000 * 2^-8500: below every denormal",
     ExtendedOp::kMul,
     {0x20bf, 0x8000000000000000},
     {0x1ecb, 0x8000000000000000},
     {0x0000, 0x0000000000000000}},
    {"0.1 * 2^-16400",
     ExtendedOp::kMul,
     {0x3ffb, 0xcccccccccccccccd},
     {0x0000, 0x0000200000000000},
     {0x0000, 0x0000033333333333}},
    {"(1 + 2^-63) * 2^-16420: rounded at the denormal place",
     ExtendedOp::kMul,
     {0x3fff, 0x8000000000000001},
     {0x0000, 0x0000000002000000},
     {0x0000, 0x0000000002000000}},
    {"smallest normal / 3",
     ExtendedOp::kDiv,
     {0x0001, 0x8000000000000000},
     {0x4000, 0xc000000000000000},
     {0x0000, 0x2aaaaaaaaaaaaaab}},
    {"smallest denormal / 2",
     ExtendedOp::kDiv,
     {0x0000, 0x0000000000000001},
     {0x4000, 0x8000000000000000},
     {0x0000, 0x0000000000000000}},
    {"3 smallest denormals / 2",
     ExtendedOp::kDiv,
     {0x0000, 0x0000000000000003},
     {0x4000, 0x8000000000000000},
     {0x0000, 0x0000000000000002}},
    {"denormal / denormal",
     ExtendedOp::kDiv,
     {0x0000, 0x0000000000000003},
     {0x0000, 0x0000000000000007},
     {0x3ffd, 0xdb6db6db6db6db6e}},
    {"largest * (1 + 2^-63)",
     ExtendedOp::kMul,
     {0x7ffe, 0xffffffffffffffff},
     {0x3fff, 0x8000000000000001},
     {0x7fff, 0x8000000000000000}},
    {"largest + half an ulp: a tie, to infinity",
     ExtendedOp::kAdd,
     {0x7ffe, 0xffffffffffffffff},
     {0x7fbe, 0x8000000000000000},
     {0x7fff, 0x8000000000000000}},
    {"largest + a quarter ulp",
     ExtendedOp::kAdd,
     {0x7ffe, 0xffffffffffffffff},
     {0x7fbd, 0x8000000000000000},
     {0x7ffe, 0xffffffffffffffff}},
    {"-largest - largest",
     ExtendedOp::kSub,
     {0xfffe, 0xffffffffffffffff},
     {0x7ffe, 0xffffffffffffffff},
     {0xffff, 0x8000000000000000}},
    {"largest / smallest denormal",
     ExtendedOp::kDiv,
     {0x7ffe, 0xffffffffffffffff},
     {0x0000, 0x0000000000000001},
     {0x7fff, 0x8000000000000000}},
    {"2^16383 * 2",
     ExtendedOp::kMul,
     {0x7ffe, 0x8000000000000000},
     {0x4000, 0x8000000000000000},
     {0x7fff, 0x8000000000000000}},
    {"infinity - infinity",
     ExtendedOp::kSub,
     {0x7fff, 0x8000000000000000},
     {0x7fff, 0x8000000000000000},
     {0xffff, 0xc000000000000000}},
    {"0 * infinity",
     ExtendedOp::kMul,
     {0x0000, 0x0000000000000000},
     {0x7fff, 0x8000000000000000},
     {0xffff, 0xc000000000000000}},
    {"0 / 0",
     ExtendedOp::kDiv,
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0000000000000000},
     {0xffff, 0xc000000000000000}},
    {"1 / -0",
     ExtendedOp::kDiv,
     {0x3fff, 0x8000000000000000},
     {0x8000, 0x0000000000000000},
     {0xffff, 0x8000000000000000}},
    {"1 / infinity",
     ExtendedOp::kDiv,
     {0x3fff, 0x8000000000000000},
     {0x7fff, 0x8000000000000000},
     {0x0000, 0x0000000000000000}},
    {"NaN - 1 keeps its sign",
     ExtendedOp::kSub,
     {0xffff, 0xc000000000000001},
     {0x3fff, 0x8000000000000000},
     {0xffff, 0xc000000000000001}},
};

// Holds no state of its own; the row arrives through GetParam().
class Operation : public ::testing::TestWithParam<OpCase> {};

// Runs one row through the software type and, where the build has an x87 long double, through the
// unit as well. The two checks share the expected bits, so a failure of both points to the row,
// and a failure of the first alone to the software arithmetic.
TEST_P(Operation, GivesTheX87Bits) {
  const OpCase& c = GetParam();
  // The operands come in as bits because a Double could not carry them: 1 + 2^-63 needs 64
  // significant bits where a Double has 53, and 2^16000 is far beyond its range.
  const SoftExtended a = SoftExtended::FromBits(c.a), b = SoftExtended::FromBits(c.b);
  // Bits are compared, not values. By value, 0 * -1 would pass with either sign of zero, and the
  // rows that expect a NaN could not pass, since a NaN equals nothing.
  EXPECT_EQ(BitsOf(Apply(c.op, a, b)), c.result);
#ifdef DETERMINANTI_HAVE_X87_LONG_DOUBLE
  EXPECT_EQ(BitsOf(Apply(c.op, X87FromBits(c.a), X87FromBits(c.b))), c.result) << "x87";
#endif
}

// GoogleTest refuses two tests of the same name in one instantiation, so a new row needs a name of
// its own.
INSTANTIATE_TEST_SUITE_P(TiesDenormalsAndTheOverflowEdge, Operation,
                         ::testing::ValuesIn(kOperations), RowNamed());

// Two tables, each run on the software type and, where there is one, on the x87 unit: first the
// rounding from 64 significant bits to a Double, then the scaling by 2^n with its single rounding
// among the denormals.
TEST(SoftExtended, RoundsToDoubleOnceAndScalesByPowersOfTwoAsTheX87UnitDoes) {
  struct DoubleCase {
    const char* name;
    ExtendedBits x;
    std::uint64_t result;
  };
  // A normal Double keeps the significand down to bit 11, so the low 11 bits decide and 0x400 is
  // exactly half a place. 0x400 alone goes down to even, 0xc00 goes up to even and gives ...002,
  // and 0x401 is past the tie and gives ...001. For subnormals the place lies higher, and a detour
  // through 53 bits would go wrong: 2^-1075 (1 + 2^-63) would first become 2^-1075, then tie to 0
  // instead of giving the smallest subnormal.
  const std::vector<DoubleCase> toDouble = {
      {"1 + 2^-53: a tie, to even", {0x3fff, 0x8000000000000400}, 0x3ff0000000000000},
      {"1 + 3 * 2^-53: a tie, to even", {0x3fff, 0x8000000000000c00}, 0x3ff0000000000002},
      {"1 + 2^-53 + 2^-63: above the tie", {0x3fff, 0x8000000000000401}, 0x3ff0000000000001},
      {"-(2 - 2^-63): up to 2", {0xbfff, 0xffffffffffffffff}, 0xc000000000000000},
      {"2^-1075: a tie, to 0", {0x3bcc, 0x8000000000000000}, 0x0000000000000000},
      {"2^-1075 (1 + 2^-63): the smallest subnormal",
       {0x3bcc, 0x8000000000000001},
       0x0000000000000001},
      {"3 * 2^-1075: a tie, to even", {0x3bcd, 0xc000000000000000}, 0x0000000000000002},
      {"the smallest normal Double less 2^-1080", {0x3c00, 0xffffffffffffffc0}, 0x0010000000000000},
      {"the subnormal 0.1 * 2^-1060", {0x3bd7, 0xcccccccccccccccd}, 0x0000000000000666},
      {"2^-16000", {0x017f, 0x8000000000000000}, 0x0000000000000000},
      {"largest Double + a quarter ulp", {0x43fe, 0xfffffffffffffa00}, 0x7fefffffffffffff},
      {"largest Double + half an ulp: infinity", {0x43fe, 0xfffffffffffffc00}, 0x7ff0000000000000},
      {"-2^1100", {0xc44b, 0x8000000000000000}, 0xfff0000000000000},
  };
  for (const DoubleCase& c : toDouble) {
    // The Double is compared by its bits too, and a value past the range is expected as an
    // infinity of the right sign, not as an error.
    EXPECT_EQ(BitCast<std::uint64_t>(RoundToDouble(SoftExtended::FromBits(c.x))), c.result)
        << c.name;
#ifdef DETERMINANTI_HAVE_X87_LONG_DOUBLE
    EXPECT_EQ(BitCast<std::uint64_t>(RoundToDouble(X87FromBits(c.x))), c.result)
        << "x87: " << c.name;
#endif
  }
  // The result wanted is x * 2^n, rounded once if it lands among the denormals.
  struct ScaleCase {
    const char* name;
    ExtendedBits x;
    // Wider than the format's exponent on purpose: the row with -40000 goes far below the smallest
    // denormal and must end at a zero that keeps its sign.
    int n;
    ExtendedBits result;
  };
  // The smallest denormal is 2^-16382 * 2^-63 = 2^-16445, which is significand 1 under exponent 0.
  // Hence 1 scaled by -16445 gives 1, and by -16446 half of that, a tie that goes to 0. Upwards,
  // 0x60 is 96 such units, and 96 * 2^(16440 - 16445) = 3, whose significand has to be shifted up
  // until bit 63 is set.
  const std::vector<ScaleCase> scale = {
      {"1 down to the smallest denormal",
       {0x3fff, 0x8000000000000000},
       -16445,
       {0x0000, 0x0000000000000001}},
      {"1 below it: a tie, to 0",
       {0x3fff, 0x8000000000000000},
       -16446,
       {0x0000, 0x0000000000000000}},
      {"1.5 to 1.5 smallest denormals: a tie, to even",
       {0x3fff, 0xc000000000000000},
       -16445,
       {0x0000, 0x0000000000000002}},
      {"1 + 2^-63 into the denormals",
       {0x3fff, 0x8000000000000001},
       -16390,
       {0x0000, 0x0080000000000000}},
      {"a denormal back up", {0x0000, 0x0000000000000060}, 16440, {0x4000, 0xc000000000000000}},
      {"2 up beyond the range", {0x4000, 0x8000000000000000}, 16383, {0x7fff, 0x8000000000000000}},
      {"-1 far down", {0xbfff, 0x8000000000000000}, -40000, {0x8000, 0x0000000000000000}},
  };
  for (const ScaleCase& c : scale) {
    EXPECT_EQ(BitsOf(Ldexp(SoftExtended::FromBits(c.x), c.n)), c.result) << c.name;
#ifdef DETERMINANTI_HAVE_X87_LONG_DOUBLE
    EXPECT_EQ(BitsOf(Ldexp(X87FromBits(c.x), c.n)), c.result) << "x87: " << c.name;
#endif
  }
}

// Covers the ways into the type and out of it, then the comparisons. Only the software type runs
// here; the expected bits are written out in the tables.
TEST(SoftExtended, ComesInFromDoublesAndIntegersExactlyAndComparesAsTheFormatOrders) {
  struct InCase {
    const char* name;
    // Made by the constructor under test while the table is built; the type of the argument, a
    // double or a signed or unsigned integer, picks the overload.
    SoftExtended soft;
    ExtendedBits bits;
  };
  // Nothing may be rounded on the way in. The Double 0.1 keeps its own 53 bits followed by eleven
  // zeros, ...d000, unlike the ...cccd that 1 / 10 gives in extended arithmetic. The smallest
  // subnormal Double becomes a normal number here, with exponent 16383 - 1074 = 0x3bcd.
  const std::vector<InCase> in = {
      {"-0.0", SoftExtended(-0.0), {0x8000, 0}},
      {"0.1", SoftExtended(0.1), {0x3ffb, 0xccccccccccccd000}},
      {"the smallest subnormal Double", SoftExtended(0x1p-1074), {0x3bcd, 0x8000000000000000}},
      {"2^64 - 1", SoftExtended(UINT64_MAX), {0x403e, 0xffffffffffffffff}},
      {"-2^63", SoftExtended(INT64_MIN), {0xc03e, 0x8000000000000000}},
      {"-1", SoftExtended(-1), {0xbfff, 0x8000000000000000}},
      {"0", SoftExtended(0), {0, 0}},
  };
  for (const InCase& c : in) EXPECT_EQ(BitsOf(c.soft), c.bits) << c.name;

  // The fraction is cut off, not rounded: to nearest, 12345.75 would give 12346 and 0.75 would
  // give 1.
  EXPECT_EQ(ToUInt64(SoftExtended(12345.75)), 12345u);
  EXPECT_EQ(ToUInt64(SoftExtended(0.75)), 0u);
  // This needs all 64 bits of the significand; a detour through a Double would round the number up
  // to 2^64, which no longer fits the integer.
  EXPECT_EQ(ToUInt64(SoftExtended(UINT64_MAX)), UINT64_MAX);

  // Five times the smallest denormal: exponent field 0 and bit 63 clear.
  const SoftExtended denormal = SoftExtended::FromBits({0, 5});
  const SoftExtended nan = SoftExtended::FromBits({0x7fff, 0xc000000000000000});
  struct CompareCase {
    const char* name;
    SoftExtended a, b;
    // Both are false when a is greater and also when a NaN makes the pair unordered.
    bool less, equal;
  };
  // Besides plain order the rows hold what a comparison of raw bits gets wrong: the two zeros
  // differ in bits yet are equal, among negatives the larger magnitude is the smaller number, and
  // a NaN is not equal even to itself. 1 + 2^-63 is computed because no Double can hold it.
  const std::vector<CompareCase> compare = {
      {"+0 and -0", SoftExtended(0.0), SoftExtended(-0.0), false, true},
      {"a denormal and the smallest normal", denormal, SoftExtended::FromBits({1, 1ull << 63}),
       true, false},
      {"-2 and -1", SoftExtended(-2), SoftExtended(-1), true, false},
      {"-1 and -2", SoftExtended(-1), SoftExtended(-2), false, false},
      {"-denormal and +0", -denormal, SoftExtended(0), true, false},
      {"1 and 1 + 2^-63", SoftExtended(1), Ldexp(SoftExtended(1), -63) + SoftExtended(1), true,
       false},
      {"NaN and NaN", nan, nan, false, false},
      {"NaN and 1", nan, SoftExtended(1), false, false},
  };
  for (const CompareCase& c : compare) {
    EXPECT_EQ(c.a < c.b, c.less) << c.name;
    EXPECT_EQ(c.a == c.b, c.equal) << c.name;
    // Expecting less or equal makes this false for a NaN, so writing a <= b as !(b < a) would fail
    // the two NaN rows.
    EXPECT_EQ(c.a <= c.b, c.less || c.equal) << c.name;
    EXPECT_EQ(c.b > c.a, c.less) << c.name;
    EXPECT_EQ(c.b >= c.a, c.less || c.equal) << c.name;
  }
}

#ifdef __SIZEOF_INT128__
// Where the compiler has no 128-bit integer the significands multiply by 32-bit halves; here
// that routine is checked against the 128-bit product.
TEST(SoftExtended, MultipliesBy32BitHalvesAsA128BitProductDoes) {
  // __extension__ keeps the compiler from warning, in pedantic builds, about a type that is not
  // standard C++.
  __extension__ typedef unsigned __int128 U128;
  // Values at the edges of the 32-bit halves, where the partial products are largest or a half is
  // zero. The largest times itself has the high word 0xfffffffffffffffe and the low word 1, so a
  // lost carry between the halves shows.
  std::vector<std::uint64_t> values = {0,
                                       1,
                                       0xffffffff,
                                       0x100000000,
                                       0x100000001,
                                       0x8000000000000000,
                                       0xffffffff00000000,
                                       0xffffffffffffffff};
  std::mt19937_64 rng(5);
  // The random shift gives numbers of many lengths; unshifted, nearly all would have a well-filled
  // upper half.
  for (int i = 0; i < 1000; ++i) values.push_back(rng() >> (rng() % 64));
  // 1008 values make 1016064 ordered pairs, so both orders of two factors are tried.
  for (std::uint64_t a : values) {
    for (std::uint64_t b : values) {
      const auto [hi, lo] = soft_extended_internal::MultiplyByHalves(a, b);
      // The cast has to come before the multiplication, or the product would wrap at 64 bits and
      // its high word would be lost.
      const U128 p = static_cast<U128>(a) * b;
      ASSERT_EQ(hi, static_cast<std::uint64_t>(p >> 64)) << a << " * " << b;
      ASSERT_EQ(lo, static_cast<std::uint64_t>(p)) << a << " * " << b;
    }
  }
}
#endif

#ifdef DETERMINANTI_HAVE_X87_LONG_DOUBLE
TEST(SoftExtended, AgreesWithTheX87UnitOnRandomOperands) {
  std::mt19937_64 rng(11);
  // Draws from the count values that start at from. A negative one wraps to 16 bits: -70 becomes
  // 0xffba, and added to an exponent of 100 it gives 30 again once the sum is stored in 16 bits.
  const auto field = [&](int from, int count) {
    return static_cast<std::uint16_t>(from + static_cast<int>(rng() % count));
  };
  for (int i = 0; i < 300000; ++i) {
    ExtendedBits a{static_cast<std::uint16_t>(rng()), rng()};
    ExtendedBits b{static_cast<std::uint16_t>(rng()), rng()};
    // The sign of b stays random while most kinds below replace its exponent.
    const std::uint16_t signs = b.signExponent & 0x8000;
    switch (i % 4) {
      case 0:  // any exponents at all
        break;
      case 1:  // exponents close together: carries, borrows and cancellation
        // The exponents end up at most 70 apart, a little more than the 64 bits of a significand,
        // so the smaller operand may overlap the larger, only decide its rounding, or vanish. At
        // the ends of the range the sum can spill into the sign bit, which merely gives another
        // operand.
        b.signExponent = signs | ((a.signExponent & 0x7fff) + field(-70, 141));
        break;
      case 2:  // near and below the denormals, against a number near 1
        // The field runs from 0 to 69, and 0 is the denormals' own; b lies between about 2^-40 and
        // 2^41, so products and quotients cross the border in both directions.
        a.signExponent = (a.signExponent & 0x8000) | field(0, 70);
        b.signExponent = signs | field(16383 - 40, 81);
        break;
      case 3:  // near the overflow edge; b's significand runs of ones for the ties
        // The range includes 0x7fff itself, so infinities and NaNs turn up as operands too.
        a.signExponent = (a.signExponent & 0x8000) | field(0x7fff - 40, 41);
        b.signExponent = signs | field(16383 - 40, 81);
        // Shifting ones up by 0 to 63 places leaves bit 63 set.
        if (rng() % 2) b.significand = ~std::uint64_t{0} << (rng() % 64);
        break;
    }
    // Has to follow the switch, which changes exponents without regard to the significand. With a
    // nonzero exponent the x87 unit takes a pattern whose bit 63 is clear as an invalid operand,
    // and random bits give that about half the time.
    a = Canonical(a);
    b = Canonical(b);
    // From -35000 to 35000. The finite range spans from 2^-16445 to 2^16384, under 33000 powers of
    // two, so the scale can push a number off either end from anywhere.
    const int scale = static_cast<int>(rng() % 70001) - 35000;
    // Stops at the first mismatch and prints both operands and the scale, which is enough to turn
    // the case into a row of the tables above.
    ASSERT_EQ(FirstDifference(a, b, scale), "") << "a " << a << " b " << b << " scale " << scale;
  }
}
#endif

}  // namespace
