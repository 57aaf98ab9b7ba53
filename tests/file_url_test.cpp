/*
 * Holds LocalPathOf to its contract by comparing both fields of the TLocalPath it returns for one
 * argument at a time. An accepted argument gives a path and an empty problem; a refused one gives
 * an empty path and a message ending in the argument as given, still undecoded. No test creates
 * the files it names.
 */
#include "platform/file_url.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Decoding starts only when the scheme, in either letter case, is followed by a slash: file:/tmp/x
// is a URL, file:a.txt is not. Escapes are decoded once, so 100%25.txt becomes 100%.txt.
TEST(FileUrl, APlainPathIsItselfAndALocalFileUrlIsItsDecodedPath) {
  struct Case {
    std::string argument, path;
  };
  const std::vector<Case> cases = {
      {"a.txt", "a.txt"},
      {"/tmp/a b.txt", "/tmp/a b.txt"},
      {"/tmp/a%20b.txt", "/tmp/a%20b.txt"},  // a path's bytes are taken as they stand
      {"file:a.txt", "file:a.txt"},          // no URL: a relative name with a colon
      {"file:", "file:"},
      {"file:///tmp/a%20b.txt", "/tmp/a b.txt"},
      {"FILE:///tmp/x", "/tmp/x"},
      {"file:/tmp/x", "/tmp/x"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"file://LocalHost/tmp/x", "/tmp/x"},
      {"file:///tmp/%C8%99%c8%9b.txt", "/tmp/\xC8\x99\xC8\x9B.txt"},
      // A name that is no UTF-8 keeps its bytes.
      {"file:///tmp/%FF.txt", "/tmp/\xFF.txt"},
      {"file:///tmp/100%25.txt", "/tmp/100%.txt"},
      {"file:///", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const TLocalPath local = LocalPathOf(c.argument);
    EXPECT_EQ(local.path, c.path);
    EXPECT_EQ(local.problem, "");
  }
}

TEST(FileUrl, ThisComputersNameIsAsGoodAsNone) {
  std::array<char, 256> name{};
  // The last byte is held back and stays zero, because gethostname need not terminate a name it
  // cuts short.
  ASSERT_EQ(gethostname(name.data(), name.size() - 1), 0);
  const TLocalPath local = LocalPathOf("file://" + std::string(name.data()) + "/tmp/x");
  EXPECT_EQ(local.path, "/tmp/x");
  EXPECT_EQ(local.problem, "");
}

TEST(FileUrl, AnotherHostOrABrokenUrlIsRefusedWithItsReason) {
  struct Case {
    std::string argument, problem;
  };
  const std::string invalid = "adresa de fisier nu este valida: ";
  const std::vector<Case> cases = {
      {"file://server/tmp/x", "fisierul nu este pe acest calculator: file://server/tmp/x"},
      {"file://localhost.example/x",
       "fisierul nu este pe acest calculator: file://localhost.example/x"},
      {"file://server", "adresa nu numeste un fisier: file://server"},
      {"file://", "adresa nu numeste un fisier: file://"},
      {"file:///tmp/a%2", invalid + "file:///tmp/a%2"},
      {"file:///tmp/a%", invalid + "file:///tmp/a%"},
      {"file:///tmp/a%zz", invalid + "file:///tmp/a%zz"},
      {"file:///tmp/a%2Fb", invalid + "file:///tmp/a%2Fb"},
      {"file:///tmp/a%00b", invalid + "file:///tmp/a%00b"},
      {"file:///tmp/a.txt?x=1", invalid + "file:///tmp/a.txt?x=1"},
      {"file:///tmp/a.txt#top", invalid + "file:///tmp/a.txt#top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const TLocalPath local = LocalPathOf(c.argument);
    EXPECT_EQ(local.problem, c.problem);
    EXPECT_EQ(local.path, "");
  }
}

}  // namespace
