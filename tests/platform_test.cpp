#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/decimal_separator.h"
#include "platform/double.h"
#include "platform/exceptions.h"
#include "platform/path_text.h"
#include "platform/tick_count.h"

TEST(ToDouble, RoundsToNearestEvenAndRaisesOverflowBeyondTheDoubleRange) {
  const Extended one(1);
  const Extended maxD(std::numeric_limits<double>::max());
  // Half an ulp of the largest Double above it: the tie rounds to even, which is infinity.
  const Extended halfUlp = Ldexp(one, 1023 - 53);
  EXPECT_EQ(ToDouble(Extended(1e308) * Extended(1.5)), 1.5e308);
  EXPECT_THROW(ToDouble(Extended(1e308) * Extended(2)), EOverflow);
  EXPECT_EQ(ToDouble(maxD), std::numeric_limits<double>::max());
  EXPECT_EQ(ToDouble(maxD + Ldexp(halfUlp, -1)), std::numeric_limits<double>::max());
  EXPECT_THROW(ToDouble(maxD + halfUlp), EOverflow);
  EXPECT_THROW(ToDouble(-Ldexp(one, 1330)), EOverflow);
  EXPECT_EQ(ToDouble(Ldexp(one, -1100)), 0.0);
  EXPECT_EQ(ToDouble(one + Ldexp(one, -63)), 1.0);  // extended bits below a Double ulp drop
  // 1 + 2^-53 is the tie between 1 and its upper neighbour: to even, that is 1.
  EXPECT_EQ(ToDouble(one + Ldexp(one, -53)), 1.0);
  EXPECT_EQ(ToDouble(one + Extended(3) * Ldexp(one, -53)), 1.0 + 2 * std::ldexp(1.0, -52));
  try {
    ToDouble(Ldexp(one, 13000));
    FAIL();
  } catch (const EOverflow& e) {
    EXPECT_EQ(e.Message(), "Floating point overflow");
  }
}

TEST(TickCount, DifferenceIsTakenModulo2To32) {
  EXPECT_EQ(TickDifference(4294967290u, 5u), 11u);
  EXPECT_EQ(TickDifference(100u, 100u), 0u);
  EXPECT_EQ(TickDifference(1u, 0u), 4294967295u);
  const auto t1 = GetTickCount();
  const auto t2 = GetTickCount();
  EXPECT_LT(TickDifference(t1, t2), 1000u);
}

// The counter runs a millisecond per millisecond of the steady clock: across a sleep of 50 ms
// it moves by at least what the clock measured inside the two readings and at most what it
// measured around them (the counter's own steps add a millisecond at each end).
TEST(TickCount, AdvancesWithRealTime) {
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  const Clock::time_point outerStart = Clock::now();
  const std::uint32_t t1 = GetTickCount();
  const Clock::time_point innerStart = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const Clock::time_point innerEnd = Clock::now();
  const std::uint32_t t2 = GetTickCount();
  const Clock::time_point outerEnd = Clock::now();
  const long long ticks = TickDifference(t1, t2);
  EXPECT_GE(ticks, 40);
  EXPECT_GE(ticks, ms(innerEnd - innerStart));
  EXPECT_LE(ticks, ms(outerEnd - outerStart) + 1);
}

// Sets the three variables for one case and puts them back afterwards.
class LocaleEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVars) {
      const char* old = std::getenv(v);
      saved_.push_back(old ? std::optional<std::string>(old) : std::nullopt);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < kVars.size(); ++i) {
      if (saved_[i]) {
        setenv(kVars[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kVars[i]);
      }
    }
  }
  static void Set(const char* var, const char* value) {
    if (value) {
      setenv(var, value, 1);
    } else {
      unsetenv(var);
    }
  }
  static constexpr std::array<const char*, 3> kVars{"LC_ALL", "LC_NUMERIC", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleEnv, SeparatorFollowsLcAllThenLcNumericThenLang) {
#ifdef __EMSCRIPTEN__
  // Its C library has the C locale alone; the page takes the browser's language instead.
  GTEST_SKIP() << "no locales in WebAssembly's C library";
#endif
  struct Case {
    const char* lcAll;
    const char* lcNumeric;
    const char* lang;
    char expected;
  };
  // ro_RO and de_DE write ',' and en_US '.'; locales-all provides them.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, '.'},
      {nullptr, nullptr, "ro_RO.UTF-8", ','},
      {nullptr, "ro_RO.UTF-8", "en_US.UTF-8", ','},
      {"en_US.UTF-8", "ro_RO.UTF-8", "ro_RO.UTF-8", '.'},
      {"", "de_DE.UTF-8", "en_US.UTF-8", ','},  // an empty variable counts as unset
      {"xx_NOWHERE.UTF-8", nullptr, "ro_RO.UTF-8", '.'},
      {nullptr, nullptr, "C", '.'},
      {nullptr, nullptr, "C.UTF-8", '.'},
  };
  for (const Case& c : cases) {
    Set("LC_ALL", c.lcAll);
    Set("LC_NUMERIC", c.lcNumeric);
    Set("LANG", c.lang);
    EXPECT_EQ(UserDecimalSeparator(), c.expected)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcNumeric ? c.lcNumeric : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

// Worked on the bytes alone: none of these paths exists.
TEST(Paths, ChildPathAndCleanPath) {
  struct Child {
    const char *folder, *name, *path;
  };
  for (const Child& c : std::vector<Child>{
           {"/", "a", "/a"}, {"/home/x", "a", "/home/x/a"}, {"/home/x/", "a", "/home/x/a"}}) {
    EXPECT_EQ(ChildPath(c.folder, c.name), c.path) << c.folder;
  }
  struct Clean {
    const char *path, *clean;
  };
  for (const Clean& c : std::vector<Clean>{{"/a//b/./c/../", "/a/b"},
                                           {"/", "/"},
                                           {"/..", "/"},
                                           {"//a/../../b", "/b"},
                                           {"/a/b", "/a/b"},
                                           {"a/b", ""},
                                           {"", ""}}) {
    EXPECT_EQ(CleanPath(c.path), c.clean) << c.path;
  }
}

// ParentPath walks a clean path up to the root and stops there; FolderOf names the folder to
// open for a path as the user gave it, which may be relative.
TEST(Paths, ParentPathFolderOfAndNameOf) {
  struct Case {
    const char *path, *parent, *folder, *name;
  };
  for (const Case& c : std::vector<Case>{{"/a/b", "/a", "/a", "b"},
                                         {"/a", "/", "/", "a"},
                                         {"/", "", "/", ""},
                                         {"", "", ".", ""},
                                         {"c", "", ".", "c"},
                                         {"a/b/c", "a/b", "a/b", "c"},
                                         {"a/", "a", "a", ""}}) {
    EXPECT_EQ(ParentPath(c.path), c.parent) << c.path;
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(NameOf(c.path), c.name) << c.path;
  }
}
