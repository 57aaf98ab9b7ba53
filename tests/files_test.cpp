#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/determinant.h"
#include "files/datafile.h"
#include "numtext/numtext.h"
#include "platform/exceptions.h"
#include "platform/text_file.h"
#include "tests/support/row_name.h"

namespace fs = std::filesystem;

namespace {

// What an operation ended in, as one comparable text: "ok" or the error's class and message.
std::string Outcome(const std::function<void()>& operation) {
  try {
    operation();
    return "ok";
  } catch (const EDataFileError& e) {
    return "EDataFileError: " + e.Message();
  } catch (const EConvertError& e) {
    return "EConvertError: " + e.Message();
  } catch (const EOverflow& e) {
    return "EOverflow: " + e.Message();
  } catch (const EInOutError& e) {
    return "EInOutError " + std::to_string(e.ErrorCode) + ": " + e.Message();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
}

// An outcome short enough for a failure report; a message may quote a whole megabyte line.
std::string Shortened(const std::string& outcome) {
  return outcome.size() > 200 ? outcome.substr(0, 200) + "..." : outcome;
}

// Shows control bytes in a failure report.
std::string Visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 32 || c >= 127) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

TMatrix Filled(double value) {
  TMatrix m;
  m.fill(value);
  return m;
}

// Each test works in a fresh folder of its own and leaves the globals as it found them.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSeparator_ = DecimalSeparator;
    savedOrder_ = Order;
    savedMask_ = ::umask(022);
    ::umask(savedMask_);
    savedMatrix_ = Matrix;
    DecimalSeparator = '.';
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/files_test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
  }

  void TearDown() override {
    // A test that stopped half-way may have left these changed.
    SetWriteCallForTesting(nullptr);
    SetUnnamedTemporariesForTesting(true);
    ::umask(savedMask_);
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    for (const std::string& path : immutable_) SetFileFlags(path, 0);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    DecimalSeparator = savedSeparator_;
    Order = savedOrder_;
    Matrix = savedMatrix_;
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void Put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
  }

  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // The names in a folder, to show that nothing was left behind.
  static std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // How many descriptors the process holds: an operation that fails must close what it opened,
  // or every refused save costs the window a descriptor until none is left.
  static std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
  }

  // Mounts a file system for the test; false (with the reason in why) where that is not
  // permitted, as in a container without the right to mount.
  bool Mount(const char* source, const std::string& target, const char* type, unsigned long flags,
             const char* options, std::string& why) {
    if (::mount(source, target.c_str(), type, flags, options) != 0) {
      why = std::string("mount: ") + std::strerror(errno);
      return false;
    }
    mounts_.push_back(target);
    return true;
  }

  static bool SetFileFlags(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }

  std::string dir_;
  std::vector<std::string> mounts_;
  std::vector<std::string> immutable_;
  char savedSeparator_ = '.';
  int savedOrder_ = 0;
  mode_t savedMask_ = 022;
  TMatrix savedMatrix_{};
};

// ---- Lines

// The same bytes read from memory and from a file on disk give the same lines; the file
// reads in pieces, so the long cases put line ends across the piece boundaries.
TEST_F(FilesTest, LinesEndAtLfDropEveryCrAndReadEmptyPastTheEnd) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;  // then two more reads give ""
  };
  const std::string longA(65535, 'a');
  const std::string longB(140000, 'b');
  const std::vector<Case> cases = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"\r\n\n", {"", ""}},
      {"1\r2\n", {"12"}},
      {"a\r\r\nb\r", {"a", "b"}},
      {"2\r1 2\r3 4", {"21 23 4"}},
      // Ctrl-Z: only the very last byte of the file is an end mark.
      {"x\x1a", {"x"}},
      {"x\n\x1a", {"x", ""}},
      {"\x1a\x1a", {"\x1a"}},
      {"x\x1ay", {"x\x1ay"}},
      {"x\x1a\n", {"x\x1a"}},
      {"x\x1a\r", {"x\x1a"}},
      {"x\x1a\r\x1a", {"x\x1a"}},
      // 65535 + CR at the end of the first piece, its LF at the start of the next.
      {longA + "\r\n" + longB + "\r\nz", {longA, longB, "z"}},
      {longA + "\r" + "c\r\n", {longA + "c"}},
  };
  for (const Case& c : cases) {
    Put(Path("lines.txt"), c.bytes);
    TTextReader fromFile(Path("lines.txt"));
    TTextReader fromBytes = TTextReader::FromBytes(c.bytes);
    for (TTextReader* reader : {&fromFile, &fromBytes}) {
      std::vector<std::string> got;
      for (std::size_t i = 0; i < c.lines.size() + 2; ++i) got.push_back(reader->ReadLn());
      std::vector<std::string> expected = c.lines;
      expected.insert(expected.end(), {"", ""});
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i], expected[i])
            << "line " << i + 1 << " of \"" << Visible(c.bytes.substr(0, 40)) << "\" (size "
            << c.bytes.size() << ")" << (reader == &fromFile ? " file" : " memory");
      }
    }
  }
}

TEST_F(FilesTest, ReaderCanBeClosedAndThenReadsEmpty) {
  Put(Path("a.txt"), "1\r\n2\r\n");
  TTextReader file(Path("a.txt"));
  EXPECT_EQ(file.ReadLn(), "1");
  file.Close();
  EXPECT_EQ(file.ReadLn(), "");
  EXPECT_NO_THROW(file.Close());
}

// ---- I/O error codes and messages

TEST(InOutErrors, CodesSelectTheirMessagesAndOtherCodesShowTheNumber) {
  const std::vector<std::pair<int, std::string>> fixed = {
      {2, "File not found"},          {3, "Invalid filename"},          {4, "Too many open files"},
      {5, "File access denied"},      {100, "Read beyond end of file"}, {101, "Disk full"},
      {106, "Invalid numeric input"},
  };
  for (const auto& [code, message] : fixed) EXPECT_EQ(InOutErrorMessage(code), message);
  for (int code : {0, 1, 6, 32, 99, 102, 112, 123, 206, 1117, 2147483647}) {
    EXPECT_EQ(InOutErrorMessage(code), "I/O error " + IntToStr(code));
  }
  EXPECT_EQ(InOutErrorMessage(112), "I/O error 112");
}

TEST_F(FilesTest, ErrnoValuesMapToTheUsersCodes) {
  Put(Path("plain"), "x");
  struct Case {
    int err;
    std::string path;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {ENOENT, Path("missing.txt"), "EInOutError 2: File not found"},
      {ENOENT, Path("nofolder/missing.txt"), "EInOutError 3: Invalid filename"},
      {ENOENT, Path("plain/missing.txt"), "EInOutError 3: Invalid filename"},
      {ENOTDIR, Path("plain/x"), "EInOutError 3: Invalid filename"},
      {EMFILE, Path("a"), "EInOutError 4: Too many open files"},
      {ENFILE, Path("a"), "EInOutError 4: Too many open files"},
      {EACCES, Path("a"), "EInOutError 5: File access denied"},
      {EPERM, Path("a"), "EInOutError 5: File access denied"},
      {EISDIR, Path("a"), "EInOutError 5: File access denied"},
      {EROFS, Path("a"), "EInOutError 5: File access denied"},
      {ENOSPC, Path("a"), "EInOutError 112: I/O error 112"},
      {EDQUOT, Path("a"), "EInOutError 112: I/O error 112"},
      {ENAMETOOLONG, Path("a"), "EInOutError 206: I/O error 206"},
      {ENXIO, Path("a"), "EInOutError 5: File access denied"},
      {ENODEV, Path("a"), "EInOutError 5: File access denied"},
      {ENOMEM, Path("a"), "EInOutError 8: I/O error 8"},
      {EWOULDBLOCK, Path("a"), "EInOutError 32: I/O error 32"},
      {ETXTBSY, Path("a"), "EInOutError 32: I/O error 32"},
      {ENOTSUP, Path("a"), "EInOutError 50: I/O error 50"},
      {ENOSYS, Path("a"), "EInOutError 50: I/O error 50"},
      {ENOTCONN, Path("a"), "EInOutError 64: I/O error 64"},
      {ESTALE, Path("a"), "EInOutError 64: I/O error 64"},
      {EHOSTDOWN, Path("a"), "EInOutError 64: I/O error 64"},
      {ETIMEDOUT, Path("a"), "EInOutError 64: I/O error 64"},
      {EEXIST, Path("a"), "EInOutError 80: I/O error 80"},
      {EINVAL, Path("a"), "EInOutError 123: I/O error 123"},
      {EILSEQ, Path("a"), "EInOutError 123: I/O error 123"},
      {EBUSY, Path("a"), "EInOutError 170: I/O error 170"},
      {EFBIG, Path("a"), "EInOutError 223: I/O error 223"},
      // errno numbers are not the codes: EIO is 5, which means no right.
      {EIO, Path("a"), "EInOutError 1117: I/O error 1117"},
      {ELOOP, Path("a"), "EInOutError 1921: I/O error 1921"},
      // The rest keep their number above 20000: ENETDOWN is 100, ECONNRESET 104.
      {EOVERFLOW, Path("a"), "EInOutError 20075: I/O error 20075"},
      {ENETDOWN, Path("a"), "EInOutError 20100: I/O error 20100"},
      {ECONNRESET, Path("a"), "EInOutError 20104: I/O error 20104"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Outcome([&] { throw InOutErrorFromErrno(c.err, c.path); }), c.outcome)
        << std::strerror(c.err) << " on " << c.path;
  }
  // No system number shows as a code with a message of its own unless it means that: only the
  // errno values above reach 2 to 5, and nothing reaches 100, 101 or 106.
  const std::set<int> meant = {ENOENT, ENOTDIR, EMFILE, ENFILE, EACCES,
                               EPERM,  EISDIR,  EROFS,  ENXIO,  ENODEV};
  for (int err = 1; err < 200; ++err) {
    const int code = InOutErrorFromErrno(err, Path("a")).ErrorCode;
    if (meant.count(err) == 0) {
      EXPECT_TRUE(code > 5 && code != 100 && code != 101 && code != 106)
          << err << " " << std::strerror(err) << " gives " << code;
    }
  }
}

// ---- Writing

TEST_F(FilesTest, DataAndResultFilesAreWrittenByteForByte) {
  TMatrix example = Filled(0);
  const double rows[3][3] = {{1, 2, 3}, {4, 5, 6.5}, {-7, 0.1, 1e20}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) At(example, r, c) = rows[r][c];
  }
  TMatrix one = Filled(8);
  At(one, 0, 0) = 5;
  TMatrix third = Filled(0);
  At(third, 0, 0) = 1.0 / 3;
  At(third, 0, 1) = -0.0;
  At(third, 1, 0) = 1.5e-10;
  At(third, 1, 1) = -2;
  struct Case {
    char separator;
    int order;
    TMatrix matrix;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {'.', 3, example, "3\r\n1 2 3\r\n4 5 6.5\r\n-7 0.1 1E20\r\n"},
      {',', 3, example, "3\r\n1 2 3\r\n4 5 6,5\r\n-7 0,1 1E20\r\n"},
      {'.', 1, one, "1\r\n5\r\n"},
      {'.', 2, third, "2\r\n0.333333333333333 0\r\n1.5E-10 -2\r\n"},
      {',', 2, third, "2\r\n0,333333333333333 0\r\n1,5E-10 -2\r\n"},
      {'.', 0, example, "0\r\n"},
  };
  for (const Case& c : cases) {
    DecimalSeparator = c.separator;
    WriteDataFile(Path("data.txt"), c.order, c.matrix);
    EXPECT_EQ(Get(Path("data.txt")), c.bytes) << c.separator << " order " << c.order;
    // The bytes a page offers for download are the file's.
    EXPECT_EQ(DataFileText(c.order, c.matrix), c.bytes) << c.separator << " order " << c.order;
  }
  EXPECT_EQ(cases[0].bytes.size(), 32u);

  const std::vector<std::pair<std::string, std::string>> results = {
      {"-3", "-3\r\n"},
      {"0.333333333333333", "0.333333333333333\r\n"},
      {"0,333333333333333", "0,333333333333333\r\n"},
      {"EROARE!", "EROARE!\r\n"},
      {"", "\r\n"},
  };
  for (const auto& [text, bytes] : results) {
    WriteResultFile(Path("result.txt"), text);
    EXPECT_EQ(Get(Path("result.txt")), bytes);
    EXPECT_EQ(ResultFileText(text), bytes);
  }
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"data.txt", "result.txt"}));
}

TEST_F(FilesTest, WrittenFilesReadBackAndWriteAgainIdentically) {
  TMatrix m = Filled(0);
  // Normal Doubles of every size; 15 digits of the largest one would read back beyond range.
  const double values[] = {
      1.0 / 3, -2.0 / 3, 1e20,    1e-20, 123456789012345.0, -7.25, 0.1, 2.2250738585072014e-308,
      1e308,   -1e100,   4.9e-300};
  for (int r = 0; r < MaxOrder; ++r) {
    for (int c = 0; c < MaxOrder; ++c) At(m, r, c) = values[(r * 3 + c) % 11];
  }
  for (char separator : {'.', ','}) {
    for (int order : {1, 2, 5, 10}) {
      DecimalSeparator = separator;
      WriteDataFile(Path("first.txt"), order, m);
      Order = 0;
      Matrix = Filled(4);
      ReadDataFile(Path("first.txt"));
      EXPECT_EQ(Order, order);
      for (int r = 0; r < MaxOrder; ++r) {
        for (int c = 0; c < MaxOrder; ++c) {
          const double x = At(Matrix, r, c);
          if (r < order && c < order) {
            EXPECT_NEAR(x, At(m, r, c), std::fabs(At(m, r, c)) * 1e-14) << r << "," << c;
          } else {
            EXPECT_EQ(x, 4) << "outside the block " << r << "," << c;
          }
        }
      }
      WriteDataFile(Path("second.txt"), Order, Matrix);
      EXPECT_EQ(Get(Path("second.txt")), Get(Path("first.txt"))) << separator << " " << order;
    }
  }
}

TEST_F(FilesTest, SavingAgainReplacesTheFileAndLeavesNothingElse) {
  WriteDataFile(Path("d.txt"), 1, Filled(1));
  WriteDataFile(Path("d.txt"), 1, Filled(2));
  EXPECT_EQ(Get(Path("d.txt")), "1\r\n2\r\n");
  ReadDataFile(Path("d.txt"));
  WriteDataFile(Path("d.txt"), 1, Filled(3));
  EXPECT_EQ(Get(Path("d.txt")), "1\r\n3\r\n");
  EXPECT_EQ(Names(dir_), std::set<std::string>{"d.txt"});

  // A relative name lands in the current folder.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  WriteResultFile("r.txt", "7");
  fs::current_path(cwd);
  EXPECT_EQ(Get(Path("r.txt")), "7\r\n");
}

TEST_F(FilesTest, ANewFileFollowsTheUmaskAndAReplacedFileKeepsItsRights) {
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    const mode_t old = ::umask(mask);
    const std::string path = Path("new" + std::to_string(mask) + ".txt");
    WriteResultFile(path, "1");
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << "umask " << mask;
  }
  Put(Path("kept.txt"), "old");
  ASSERT_EQ(::chmod(Path("kept.txt").c_str(), 0640), 0);
  WriteResultFile(Path("kept.txt"), "new");
  struct stat st;
  ASSERT_EQ(::stat(Path("kept.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Get(Path("kept.txt")), "new\r\n");
}

// A link is followed as an ordinary write follows it: the file that it names is replaced, or
// created when it does not exist yet, and the link stays.
TEST_F(FilesTest, ASaveThroughALinkWritesTheFileItNamesAndKeepsTheLink) {
  fs::create_directory(Path("real"));
  Put(Path("real/d.txt"), "old");
  fs::create_symlink(Path("real/d.txt"), Path("live.txt"));
  fs::create_symlink("real/new.txt", Path("dangling.txt"));        // relative to its folder
  fs::create_symlink(Path("real/abs.txt"), Path("absolute.txt"));  // absolute
  fs::create_symlink("chain2.txt", Path("chain1.txt"));            // a link to a link
  fs::create_symlink("real/end.txt", Path("chain2.txt"));
  fs::create_directory_symlink("real", Path("folderlink"));  // a link among the folders
  struct Case {
    std::string link;
    std::string file;  // what the link names
  };
  const std::vector<Case> cases = {
      {"live.txt", "real/d.txt"},
      {"dangling.txt", "real/new.txt"},
      {"absolute.txt", "real/abs.txt"},
      {"chain1.txt", "real/end.txt"},
      {"folderlink/inside.txt", "real/inside.txt"},
      {"real/../folderlink/./up.txt", "real/up.txt"},
  };
  for (const Case& c : cases) {
    WriteResultFile(Path(c.link), "5");
    if (c.link.find('/') == std::string::npos) {
      EXPECT_TRUE(fs::is_symlink(Path(c.link))) << c.link;
    }
    EXPECT_EQ(Get(Path(c.file)), "5\r\n") << c.link;
  }
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"live.txt", "dangling.txt", "absolute.txt",
                                                "chain1.txt", "chain2.txt", "folderlink", "real"}));
  const std::set<std::string> real = {"d.txt",   "new.txt",    "abs.txt",
                                      "end.txt", "inside.txt", "up.txt"};
  EXPECT_EQ(Names(Path("real")), real);
  // A link into a folder that does not exist is refused as a missing folder, and one that
  // leads round in a circle as the system error of that meaning.
  fs::create_symlink("nofolder/x.txt", Path("nowhere.txt"));
  fs::create_symlink("loop2.txt", Path("loop1.txt"));
  fs::create_symlink("loop1.txt", Path("loop2.txt"));
  EXPECT_EQ(Outcome([&] { WriteResultFile(Path("nowhere.txt"), "5"); }),
            "EInOutError 3: Invalid filename");
  EXPECT_EQ(Outcome([&] { WriteResultFile(Path("loop1.txt"), "5"); }),
            "EInOutError 1921: I/O error 1921");
  EXPECT_TRUE(fs::is_symlink(Path("nowhere.txt")));
  EXPECT_EQ(Names(Path("real")), real);
}

// What operation ended in, run in a child as user uid (group uid too, no other groups); root
// stays root for uid 0. "cannot become" where that is not permitted.
std::string OutcomeAs(uid_t uid, const std::function<void()>& operation) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(fds[0]);
    std::string report = "cannot become";
    if (uid == 0 || (::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 &&
                     ::setresuid(uid, uid, uid) == 0)) {
      report = Outcome(operation);
    }
    const bool sent =
        ::write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  std::string report;
  char piece[256];
  for (ssize_t n; (n = ::read(fds[0], piece, sizeof piece)) > 0;) report.append(piece, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return report;
}

// In a folder that everyone may write and that has the sticky bit, a save follows a link and
// replaces a file only when it belongs to the saver or to the folder's owner; whatever another
// user planted there is refused, and nothing changes, not even for root. Elsewhere links are
// followed as ever. Users: the folder's owner 1111, the saver 2222 (or root), the planter 3333.
TEST_F(FilesTest, InASharedStickyFolderOnlyTheSaversAndTheOwnersLinksAndFilesAreUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play the users";
  constexpr uid_t kOwner = 1111, kSaver = 2222, kPlanter = 3333;
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  enum Kind { kLink, kFile, kFolderLink };
  struct Case {
    const char* what;
    uid_t saver;
    Kind kind;
    uid_t plantedBy;
    mode_t folderMode;  // of the folder where it stands
    bool saved;
  };
  const std::vector<Case> cases = {
      {"another's link", kSaver, kLink, kPlanter, 01777, false},
      {"another's link, saved by root", 0, kLink, kPlanter, 01777, false},
      {"the saver's own link", kSaver, kLink, kSaver, 01777, true},
      {"root's own link", 0, kLink, 0, 01777, true},
      {"the folder owner's link", kSaver, kLink, kOwner, 01777, true},
      {"another's link to a folder on the path", kSaver, kFolderLink, kPlanter, 01777, false},
      {"the owner's link to a folder on the path", kSaver, kFolderLink, kOwner, 01777, true},
      {"another's link, folder not sticky", kSaver, kLink, kPlanter, 0777, true},
      {"another's link, sticky folder of a group", kSaver, kLink, kPlanter, 01775, true},
      {"another's file, saved by root", 0, kFile, kPlanter, 01777, false},
      {"another's file that all may write", kSaver, kFile, kPlanter, 01777, false},
      {"the folder owner's file, saved by root", 0, kFile, kOwner, 01777, true},
      {"the saver's own file", kSaver, kFile, kSaver, 01777, true},
      {"another's file, folder not sticky, saved by root", 0, kFile, kPlanter, 0777, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The shared folder, and the saver's own folder with the file that a link would reach.
    const std::string shared = Path("sticky" + IntToStr(index));
    const std::string own = Path("own" + IntToStr(index++));
    ASSERT_EQ(::mkdir(shared.c_str(), 0), 0);
    ASSERT_EQ(::chown(shared.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    ASSERT_EQ(::mkdir(own.c_str(), 0777), 0);
    ASSERT_EQ(::chown(own.c_str(), c.saver, c.saver), 0);
    const std::string victim = own + "/det.txt";
    Put(victim, "victim");
    ASSERT_EQ(::chown(victim.c_str(), c.saver, c.saver), 0);
    ASSERT_EQ(::chmod(victim.c_str(), 0666), 0);
    const std::string planted = shared + (c.kind == kFolderLink ? "/into" : "/det.txt");
    if (c.kind == kFile) {
      Put(planted, "planted");
      ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
    } else {
      fs::create_symlink(c.kind == kLink ? victim : own, planted);
    }
    ASSERT_EQ(::lchown(planted.c_str(), c.plantedBy, c.plantedBy), 0);
    const std::string saveAt = c.kind == kFolderLink ? planted + "/det.txt" : planted;
    const std::string outcome = OutcomeAs(c.saver, [&] { WriteResultFile(saveAt, "saved"); });
    if (outcome == "cannot become") GTEST_SKIP() << "cannot become another user here";
    EXPECT_EQ(outcome, c.saved ? "ok" : "EInOutError 5: File access denied");
    const std::string reached = c.kind == kFile ? planted : victim;
    EXPECT_EQ(Get(reached), c.saved ? "saved\r\n" : c.kind == kFile ? "planted" : "victim");
    struct stat st;
    ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.kind != kFile) << "the link stays a link";
    // A replaced file keeps its owner; a refused save left nothing beside it.
    if (c.kind == kFile) {
      EXPECT_EQ(st.st_uid, c.plantedBy);
    }
    EXPECT_EQ(Names(shared).size(), 1u);
    EXPECT_EQ(Names(own).size(), 1u);
  }
}

// A dangling link planted by another user makes no save create the file that it names.
TEST_F(FilesTest, AnotherUsersDanglingLinkInASharedFolderCreatesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play the users";
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  const std::string shared = Path("sticky");
  ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  fs::create_directory(Path("root-only"));
  fs::create_symlink(Path("root-only/made.txt"), shared + "/det.txt");
  ASSERT_EQ(::lchown((shared + "/det.txt").c_str(), 3333, 3333), 0);
  for (const uid_t saver : {uid_t{0}, uid_t{2222}}) {
    EXPECT_EQ(OutcomeAs(saver, [&] { WriteDataFile(shared + "/det.txt", 1, Filled(1)); }),
              "EInOutError 5: File access denied")
        << saver;
  }
  EXPECT_TRUE(Names(Path("root-only")).empty());
  EXPECT_EQ(Names(shared), std::set<std::string>{"det.txt"});
}

// The temporary's name is short and relative to the folder, so any path that the system takes
// for the target can be saved: the longest name, and the longest path with a one-letter name.
TEST_F(FilesTest, TheLongestNameAndTheLongestPathCanBeSaved) {
  fs::create_directory(Path("name"));
  const std::string longestName = Path("name/" + std::string(NAME_MAX, 'n'));
  std::string folder = dir_;
  // Until the padding that the last folder needs is 1 to 201 characters.
  while (PATH_MAX - 4 - folder.size() > 201) {
    folder.append("/").append(200, 'f');
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << std::strerror(errno);
  }
  // folder + "/" + the padding folder + "/d" is PATH_MAX - 1 characters: the most a path holds.
  const std::size_t padding = PATH_MAX - 1 - folder.size() - 3;
  folder.append("/").append(padding, 'p');
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << std::strerror(errno);
  const std::string longestPath = folder + "/d";
  ASSERT_EQ(longestPath.size(), std::size_t{PATH_MAX - 1});
  for (const std::string& path : {longestName, longestPath}) {
    for (int save = 0; save < 2; ++save) {  // a new file, then a replaced one
      EXPECT_EQ(Outcome([&] { WriteDataFile(path, 1, Filled(save)); }), "ok") << path.size();
      EXPECT_EQ(Get(path), "1\r\n" + IntToStr(save) + "\r\n") << path.size();
    }
    EXPECT_EQ(Names(path.substr(0, path.rfind('/'))),
              std::set<std::string>{fs::path(path).filename().string()});
  }
}

// ---- Saves that others watch, saves killed part-way, and what a replaced file keeps

// Another user may watch the folder while a private file is saved: nothing that appears there
// may have rights beyond the owner's, not for a moment. Where the system lets the test hold
// every open in the folder until it answers (fanotify, for root), each new file is looked at
// as it is created, while its creator waits: no scheduling makes that look late. Besides, the
// watcher looks at each new name as soon as the system reports it, and between reports at the
// whole folder; the saves go on until it has looked often enough, however seldom a loaded
// machine lets it run.
TEST_F(FilesTest, ASaveOverAPrivateFileNeverShowsItToAnyoneElse) {
  Put(Path("private.txt"), "old");
  ASSERT_EQ(::chmod(Path("private.txt").c_str(), 0600), 0);
  const mode_t savedMask = ::umask(0);  // a file created the ordinary way would be 0666
  for (bool unnamed : {true, false}) {
    SetUnnamedTemporariesForTesting(unnamed);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB), 0);
    const int held = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK,
                                     O_RDONLY | O_CLOEXEC | O_LARGEFILE);
    if (held >= 0) {
      ASSERT_EQ(::fanotify_mark(held, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                                dir_.c_str()),
                0)
          << std::strerror(errno);
    }
    std::atomic<bool> ready{false}, done{false};
    std::atomic<int> looks{0};
    std::vector<std::string> exposed;
    int newFilesHeld = 0;  // opens of files other than the target, looked at while held
    std::thread watcher([&] {
      const int folder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      const auto judge = [&](const std::string& what, const struct stat& st) {
        ++looks;
        if ((st.st_mode & 077) != 0)
          exposed.push_back(
              (std::ostringstream() << what << " mode " << std::oct << (st.st_mode & 0777)).str());
      };
      const auto look = [&](const char* name) {
        struct stat st;
        if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0) judge(name, st);
      };
      // Answers every held open, after a look at the file through the descriptor it comes
      // with (an unnamed temporary has no name to look it up by).
      const auto answerHeld = [&] {
        alignas(fanotify_event_metadata) char events[4096];
        ssize_t n;
        while ((n = ::read(held, events, sizeof events)) > 0) {
          auto* event = reinterpret_cast<fanotify_event_metadata*>(events);
          for (; FAN_EVENT_OK(event, n); event = FAN_EVENT_NEXT(event, n)) {
            if (event->fd < 0) continue;
            struct stat st;
            std::string opened(PATH_MAX, '\0');
            const ssize_t length =
                ::readlink(("/proc/self/fd/" + std::to_string(event->fd)).c_str(), opened.data(),
                           opened.size());
            opened.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
            if (::fstat(event->fd, &st) == 0) {
              if (!opened.ends_with("/private.txt")) ++newFilesHeld;
              judge("held open of " + opened, st);
            }
            const fanotify_response allow{event->fd, FAN_ALLOW};
            (void)!::write(held, &allow, sizeof allow);
            ::close(event->fd);
          }
        }
      };
      ready = true;
      alignas(inotify_event) char events[4096];
      while (!done) {
        if (held >= 0) answerHeld();
        const ssize_t n = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(events + at);
          if (event->len > 0) look(event->name);
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        if (n <= 0) {
          DIR* dir = ::fdopendir(::dup(folder));
          if (!dir) continue;
          while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
              look(entry->d_name);
            }
          }
          ::closedir(dir);
        }
      }
      ::close(folder);
    });
    // Saves begin once the watcher looks, however late a loaded machine starts it.
    while (!ready) std::this_thread::yield();
    int saves = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((saves < 200 || looks <= 200) && std::chrono::steady_clock::now() < deadline) {
      WriteResultFile(Path("private.txt"), "secret " + IntToStr(saves++));
    }
    done = true;
    watcher.join();
    if (held >= 0) ::close(held);
    ::close(watch);
    EXPECT_GT(looks, 200) << "the watcher saw too little to tell in " << saves << " saves";
    if (held >= 0) {
      EXPECT_GE(newFilesHeld, saves) << "not every save's new file was held at its open";
    }
    EXPECT_TRUE(exposed.empty()) << (unnamed ? "unnamed: " : "named: ") << exposed.size()
                                 << " looks found wider rights, first " << exposed.front();
    struct stat st;
    ASSERT_EQ(::stat(Path("private.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  ::umask(savedMask);
  SetUnnamedTemporariesForTesting(true);
  EXPECT_EQ(Names(dir_), std::set<std::string>{"private.txt"});
}

// A save may be killed at any point. The target is then the whole old or the whole new file,
// and the next save that completes leaves nothing else in the folder. With unnamed temporaries
// a kill rarely leaves anything; the named ones that other file systems get are left often.
TEST_F(FilesTest, SavesKilledAtAnyPointLeaveOnlyTheTarget) {
  for (bool unnamed : {true, false}) {
    const std::string folder = Path(unnamed ? "unnamed" : "named");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string target = folder + "/d.txt";
    WriteDataFile(target, 10, Filled(0));
    std::mt19937 random(unnamed ? 1 : 2);
    std::uniform_int_distribution<int> delay(0, 3000);  // microseconds
    int leavingOne = 0;  // kills after which a temporary stood beside the target
    for (int kill = 0; kill < 100; ++kill) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        SetUnnamedTemporariesForTesting(unnamed);
        try {
          for (int i = 1;; ++i) WriteDataFile(target, 10, Filled(i));
        } catch (...) {
        }
        ::_exit(1);
      }
      ::usleep(static_cast<useconds_t>(delay(random)));
      ::kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself";
      Order = 0;
      ASSERT_EQ(Outcome([&] { ReadDataFile(target); }), "ok") << "after kill " << kill;
      ASSERT_EQ(Order, 10);
      for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) ASSERT_EQ(At(Matrix, r, c), At(Matrix, 0, 0)) << kill;
      }
      leavingOne += Names(folder).size() > 1;
    }
    SetUnnamedTemporariesForTesting(unnamed);
    WriteDataFile(target, 1, Filled(5));
    SetUnnamedTemporariesForTesting(true);
    EXPECT_EQ(Names(folder), std::set<std::string>{"d.txt"});
    EXPECT_EQ(Get(target), "1\r\n5\r\n");
    std::printf("%s temporaries: %d of 100 kills left one behind\n", unnamed ? "unnamed" : "named",
                leavingOne);
  }
}

// The sweep takes only temporaries that no save holds: a save still being written keeps its
// own while another save of the same file completes, and then completes itself.
TEST_F(FilesTest, ASaveStillBeingWrittenKeepsItsTemporaryWhileAnotherCompletes) {
  SetUnnamedTemporariesForTesting(false);
  Put(Path("d.txt"), "old");
  {
    TTextWriter first(Path("d.txt"));
    first.Write("first");
    WriteResultFile(Path("d.txt"), "second");
    EXPECT_EQ(Get(Path("d.txt")), "second\r\n");
    EXPECT_EQ(Names(dir_).size(), 2u);
    first.Close();
  }
  SetUnnamedTemporariesForTesting(true);
  EXPECT_EQ(Get(Path("d.txt")), "first");
  EXPECT_EQ(Names(dir_), std::set<std::string>{"d.txt"});
}

std::string Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
  return n < 0 ? "(none)" : value.substr(0, static_cast<std::size_t>(n));
}

// The name is looked at again just before the rename, as at the start: what another program
// put there while the save was being written is refused when the start would have refused it
// (a read-only file, a folder, a link, which is not followed then, and in a shared sticky
// folder another user's file), and stays as it was put; a plain file is replaced. Nothing of
// the save is left beside it, with either kind of temporary.
TEST_F(FilesTest, WhatAppearsAtTheNameWhileASaveRunsIsLookedAtBeforeTheRename) {
  const std::string denied = "EInOutError 5: File access denied";
  enum Planted { kPlainFile, kReadOnlyFile, kFolder, kLink, kAnotherUsersFile };
  struct Case {
    const char* what;
    Planted put;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"a plain file", kPlainFile, "ok"},
      {"a read-only file", kReadOnlyFile, denied},
      {"a folder", kFolder, denied},
      {"a link to another file", kLink, denied},
      {"another user's file in a shared sticky folder", kAnotherUsersFile, denied},
  };
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  int index = 0;
  for (const bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      if (c.put == kAnotherUsersFile && ::geteuid() != 0) continue;
      SCOPED_TRACE(std::string(c.what) + (unnamed ? ", unnamed temporary" : ", named temporary"));
      const std::string folder = Path("f") + IntToStr(index++);
      ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
      if (c.put == kAnotherUsersFile) {
        ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
      }
      const std::string target = folder + "/d.txt", other = Path("other") + IntToStr(index);
      Put(other, "other");
      SetUnnamedTemporariesForTesting(unnamed);
      const std::string outcome = Outcome([&] {
        TTextWriter writer(target);
        writer.WriteLn("saved");
        switch (c.put) {
          case kFolder:
            fs::create_directory(target);
            break;
          case kLink:
            fs::create_symlink(other, target);
            break;
          default:
            Put(target, "put there");
            if (c.put == kReadOnlyFile) {
              ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
            }
            if (c.put == kAnotherUsersFile) {
              ASSERT_EQ(::chown(target.c_str(), 3333, 3333), 0);
            }
        }
        writer.Close();
      });
      SetUnnamedTemporariesForTesting(true);
      EXPECT_EQ(outcome, c.outcome);
      EXPECT_EQ(Names(folder), std::set<std::string>{"d.txt"});
      EXPECT_EQ(Get(other), "other");
      struct stat st;
      ASSERT_EQ(::lstat(target.c_str(), &st), 0);
      if (c.put == kFolder) {
        EXPECT_TRUE(S_ISDIR(st.st_mode));
      } else if (c.put == kLink) {
        EXPECT_TRUE(S_ISLNK(st.st_mode));
      } else {
        EXPECT_EQ(Get(target), c.outcome == "ok" ? "saved\r\n" : "put there");
      }
    }
  }
}

// The name of the temporary that a save into folder leaves when it is killed after text has
// gone to the disk (a text under 64 KiB stays in memory, and the temporary empty). The save
// uses a named temporary, as on a file system without unnamed ones.
std::string LeaveTemporary(const std::string& folder, const std::string& target,
                           const std::string& text) {
  std::set<std::string> before;
  for (const auto& entry : fs::directory_iterator(folder)) {
    before.insert(entry.path().filename().string());
  }
  const pid_t child = ::fork();
  if (child == 0) {
    SetUnnamedTemporariesForTesting(false);
    try {
      TTextWriter writer(folder + "/" + target);
      writer.Write(text);
      ::_exit(0);  // destroys nothing: the temporary stays as a killed save leaves it
    } catch (...) {
    }
    ::_exit(1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return "(no child)";
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(the save failed)";
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (before.count(name) == 0) return name;
  }
  return "(none left)";
}

// A save sweeps every temporary that killed saves of this user left in its folder, whatever
// file they were for, and nothing else: files that only look like one by their name stay
// untouched, silently.
TEST_F(FilesTest, TheSweepTakesOnlyTemporariesThatSavesLeftAndLeavesLookAlikes) {
  const std::string big(70000, '7');
  struct Made {
    std::string name;
    std::string bytes;
  };
  std::vector<std::string> gone;
  std::vector<Made> stay;
  // Killed saves of two other files, one after writing, one before.
  gone.push_back(LeaveTemporary(dir_, "a.txt", big));
  gone.push_back(LeaveTemporary(dir_, "b.txt", "short"));
  ASSERT_EQ(Get(Path(gone[0])), big) << gone[0];
  if (::getxattr(Path(gone[0]).c_str(), "user.determinanti.temporary", nullptr, 0) < 0) {
    GTEST_SKIP() << "no extended attributes here: " << std::strerror(errno);
  }
  // An empty one that lost its mark is a save killed before it could set it.
  gone.push_back(LeaveTemporary(dir_, "c.txt", ""));
  ASSERT_EQ(::removexattr(Path(gone.back()).c_str(), "user.determinanti.temporary"), 0);
  // A file of the user's own under such a name, without the mark.
  std::string name = LeaveTemporary(dir_, "d.txt", "");
  ASSERT_EQ(::removexattr(Path(name).c_str(), "user.determinanti.temporary"), 0);
  Put(Path(name), "my notes");
  stay.push_back({name, "my notes"});
  // A mark of another value.
  name = LeaveTemporary(dir_, "e.txt", big);
  ASSERT_EQ(::setxattr(Path(name).c_str(), "user.determinanti.temporary", "2", 1, 0), 0);
  stay.push_back({name, big});
  // Check digits that do not fit: one digit changed.
  name = LeaveTemporary(dir_, "f.txt", big);
  std::string changed = name;
  changed[changed.size() - 5] = changed[changed.size() - 5] == '0' ? '1' : '0';
  fs::rename(Path(name), Path(changed));
  stay.push_back({changed, big});
  // A folder and a link under a temporary's name.
  name = LeaveTemporary(dir_, "g.txt", "");
  fs::remove(Path(name));
  fs::create_directory(Path(name));
  stay.push_back({name, ""});
  name = LeaveTemporary(dir_, "h.txt", "");
  fs::remove(Path(name));
  Put(Path("linked.txt"), "linked");
  fs::create_symlink("linked.txt", Path(name));
  stay.push_back({name, "linked"});
  stay.push_back({"linked.txt", "linked"});
  // Another user's, where we may give one away.
  if (::geteuid() == 0) {
    name = LeaveTemporary(dir_, "i.txt", big);
    ASSERT_EQ(::chown(Path(name).c_str(), 65534, 65534), 0);
    stay.push_back({name, big});
  }
  std::set<std::string> expected = {"saved.txt"};
  for (const Made& m : stay) expected.insert(m.name);
  ASSERT_EQ(Names(dir_).size(), expected.size() - 1 + gone.size());

  WriteResultFile(Path("saved.txt"), "1");
  EXPECT_EQ(Names(dir_), expected);
  for (const Made& m : stay) {
    if (!fs::is_directory(Path(m.name))) {
      EXPECT_EQ(Get(Path(m.name)), m.bytes) << m.name;
    }
  }
  EXPECT_TRUE(fs::is_symlink(Path(stay[4].name)));
  // The saved file does not carry the mark.
  EXPECT_EQ(Attribute(Path("saved.txt"), "user.determinanti.temporary"), "(none)");
}

// Where the file system keeps no extended attributes (vfat, exFAT, many shares; ramfs here)
// the name with its check digits is the mark, with the owner: leftovers of killed saves go,
// a name whose check digits do not fit and another user's file stay.
TEST_F(FilesTest, WithoutAttributesTheSweepGoesByTheNameAndTheOwner) {
  const std::string folder = Path("plain-fs");
  fs::create_directory(folder);
  std::string why;
  if (!Mount("ramfs", folder, "ramfs", 0, nullptr, why)) {
    GTEST_SKIP() << "cannot mount a file system without attributes (" << why << ")";
  }
  const std::string big(70000, '7');
  const std::string gone = LeaveTemporary(folder, "a.txt", big);
  ASSERT_LT(::getxattr((folder + "/" + gone).c_str(), "user.determinanti.temporary", nullptr, 0),
            0);
  ASSERT_EQ(errno, ENOTSUP);
  std::string changed = LeaveTemporary(folder, "b.txt", big);
  const std::string name = changed;
  changed[changed.size() - 5] = changed[changed.size() - 5] == '0' ? '1' : '0';
  fs::rename(folder + "/" + name, folder + "/" + changed);
  std::set<std::string> expected = {"saved.txt", changed};
  if (::geteuid() == 0) {
    const std::string others = LeaveTemporary(folder, "c.txt", big);
    ASSERT_EQ(::chown((folder + "/" + others).c_str(), 65534, 65534), 0);
    expected.insert(others);
  }
  WriteResultFile(folder + "/saved.txt", "1");
  EXPECT_EQ(Names(folder), expected) << gone << " should have gone";
  for (const std::string& n : expected) {
    if (n != "saved.txt") {
      EXPECT_EQ(Get(folder + "/" + n), big) << n;
    }
  }
}

// An access list in the system's stored form: a version, then (tag, rights, id) entries.
std::string AccessList(const std::vector<std::array<std::uint32_t, 3>>& entries) {
  std::string bytes;
  const auto put = [&](std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(2, 4);
  for (const auto& [tag, rights, id] : entries) {
    put(tag, 2);
    put(rights, 2);
    put(id, 4);
  }
  return bytes;
}

// A replaced file keeps its rights, owner and group, ACL and extended attributes. A user who
// may not keep the group gets the file without the group's rights, not with them for another
// group.
TEST_F(FilesTest, AReplacedFileKeepsItsOwnerRightsAclAndAttributes) {
  const std::string path = Path("kept.txt");
  Put(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  // Owner rw, user 65533 r, group r, mask r, others nothing.
  const std::string acl = AccessList(
      {{0x01, 6, ~0u}, {0x02, 4, 65533}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}});
  const bool haveAcl =
      ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  const bool haveUser = ::setxattr(path.c_str(), "user.origin", "by hand", 7, 0) == 0;
  struct stat before, after;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  WriteResultFile(path, "new");
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(Get(path), "new\r\n");
  EXPECT_NE(after.st_ino, before.st_ino) << "the file was written in place, not replaced";
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  if (haveAcl) {
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
  }
  if (haveUser) {
    EXPECT_EQ(Attribute(path, "user.origin"), "by hand");
  }
  if (!root) return;
  // As user 65534, outside root's group, over root's file that everyone may write.
  Put(Path("shared.txt"), "old");
  ASSERT_EQ(::chmod(Path("shared.txt").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      ::_exit(2);
    }
    ::_exit(Outcome([&] { WriteResultFile(Path("shared.txt"), "new"); }) == "ok" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot become another user here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(::stat(Path("shared.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 65534u);
  EXPECT_EQ(after.st_gid, 65534u);
  EXPECT_EQ(after.st_mode & 07777, 0606u);
}

// A folder's default ACL reaches a new file, not one that replaces a file without an ACL:
// the user it names must not get rights on the saved data that the old file denied them.
TEST_F(FilesTest, AReplacedFileTakesNoAclFromItsFolder) {
  const std::string path = Path("plain.txt");
  Put(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // Owner rw, user 65533 rw, group r, mask rw, others nothing.
  const std::string folderDefault = AccessList(
      {{0x01, 6, ~0u}, {0x02, 6, 65533}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}});
  if (::setxattr(dir_.c_str(), "system.posix_acl_default", folderDefault.data(),
                 folderDefault.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no ACL";
  }
  for (const bool unnamed : {true, false}) {
    SetUnnamedTemporariesForTesting(unnamed);
    WriteResultFile(path, unnamed ? "unnamed" : "named");
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), "(none)") << unnamed;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << unnamed;
  }
  SetUnnamedTemporariesForTesting(true);
  // A file the save creates takes the folder's default, as any new file there does.
  WriteResultFile(Path("new.txt"), "new");
  EXPECT_NE(Attribute(Path("new.txt"), "system.posix_acl_access"), "(none)");
}

// Every refused write leaves the folder exactly as it was.
TEST_F(FilesTest, WritesThatCannotBeginAreRefusedAndTouchNothing) {
  fs::create_directory(Path("folder"));
  Put(Path("folder/inside.txt"), "keep");
  Put(Path("plain"), "x");
  Put(Path("readonly.txt"), "old bytes");
  ASSERT_EQ(::chmod(Path("readonly.txt").c_str(), 0444), 0);
  // A save into a folder such as /dev must not put a plain file in place of a device.
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0666), 0) << std::strerror(errno);
  struct Case {
    std::string path;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      // A read-only file is refused for root too: the mode bits are checked.
      {Path("readonly.txt"), "EInOutError 5: File access denied"},
      {Path("folder"), "EInOutError 5: File access denied"},
      {Path("folder") + "/", "EInOutError 5: File access denied"},
      {Path("pipe"), "EInOutError 5: File access denied"},
      {Path("nofolder/d.txt"), "EInOutError 3: Invalid filename"},
      {Path("plain/d.txt"), "EInOutError 3: Invalid filename"},
      {Path(std::string(300, 'n')), "EInOutError 206: I/O error 206"},
      {Path("deep/" + std::string(5000, 'd')), "EInOutError 206: I/O error 206"},
      {Path(std::string("a\0b", 3)), "EInOutError 3: Invalid filename"},
  };
  const std::set<std::string> before = Names(dir_);
  for (const Case& c : cases) {
    const std::size_t descriptors = OpenDescriptors();
    EXPECT_EQ(Outcome([&] { WriteDataFile(c.path, 1, Filled(1)); }), c.outcome)
        << Visible(c.path.substr(dir_.size()));
    EXPECT_EQ(Outcome([&] { WriteResultFile(c.path, "1"); }), c.outcome)
        << Visible(c.path.substr(dir_.size()));
    EXPECT_EQ(Names(dir_), before);
    EXPECT_EQ(OpenDescriptors(), descriptors)
        << "left open by " << Visible(c.path.substr(dir_.size(), 40));
  }
  EXPECT_EQ(Get(Path("readonly.txt")), "old bytes");
  EXPECT_EQ(Names(Path("folder")), std::set<std::string>{"inside.txt"});
  struct stat st;
  ASSERT_EQ(::lstat(Path("pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Root passes the permission bits of any file, but not the flags that forbid replacing it: the
// immutable flag fails the write check and the append-only flag the rename, and the new bytes go.
TEST_F(FilesTest, AnImmutableOrAppendOnlyTargetIsRefused) {
  for (const int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL}) {
    Put(Path("fixed.txt"), "old");
    if (!SetFileFlags(Path("fixed.txt"), flag)) {
      GTEST_SKIP() << "cannot set the file's flags here (" << std::strerror(errno)
                   << "): needs root and a file system with the flags, such as ext4";
    }
    immutable_.push_back(Path("fixed.txt"));
    EXPECT_EQ(Outcome([&] { WriteResultFile(Path("fixed.txt"), "new"); }),
              "EInOutError 5: File access denied")
        << flag;
    EXPECT_EQ(Outcome([&] { WriteDataFile(Path("fixed.txt"), 1, Filled(1)); }),
              "EInOutError 5: File access denied")
        << flag;
    EXPECT_EQ(Get(Path("fixed.txt")), "old") << flag;
    EXPECT_EQ(Names(dir_), std::set<std::string>{"fixed.txt"}) << flag;
    ASSERT_TRUE(SetFileFlags(Path("fixed.txt"), 0));
  }
}

TEST_F(FilesTest, AReadOnlyFolderRefusesNewAndReplacedFiles) {
  fs::create_directory(Path("src"));
  fs::create_directory(Path("ro"));
  Put(Path("src/old.txt"), "old");
  std::string why;
  if (geteuid() != 0) {
    // Without root the folder's rights refuse the write.
    ASSERT_EQ(::chmod(Path("src").c_str(), 0555), 0);
    EXPECT_EQ(Outcome([&] { WriteResultFile(Path("src/new.txt"), "1"); }),
              "EInOutError 5: File access denied");
    EXPECT_EQ(Outcome([&] { WriteResultFile(Path("src/old.txt"), "1"); }),
              "EInOutError 5: File access denied");
    ::chmod(Path("src").c_str(), 0755);
    EXPECT_EQ(Get(Path("src/old.txt")), "old");
    EXPECT_EQ(Names(Path("src")), std::set<std::string>{"old.txt"});
    return;
  }
  // Root writes into any folder whatever its rights; a read-only mount refuses even root.
  if (!Mount(Path("src").c_str(), Path("ro"), nullptr, MS_BIND, nullptr, why) ||
      !Mount(nullptr, Path("ro"), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr, why)) {
    GTEST_SKIP() << "running as root and cannot make a read-only bind mount (" << why << ")";
  }
  EXPECT_EQ(Outcome([&] { WriteResultFile(Path("ro/new.txt"), "1"); }),
            "EInOutError 5: File access denied");
  EXPECT_EQ(Outcome([&] { WriteDataFile(Path("ro/old.txt"), 1, Filled(1)); }),
            "EInOutError 5: File access denied");
  EXPECT_EQ(Get(Path("src/old.txt")), "old");
  EXPECT_EQ(Names(Path("src")), std::set<std::string>{"old.txt"});
}

// A write call that writes its first `allowed` bytes for real and then fails with `failErr`.
std::size_t allowed = 0;
int failErr = 0;
int writeCalls = 0;
ssize_t FailingWrite(int fd, const void* data, std::size_t size) {
  ++writeCalls;
  if (allowed == 0) {
    if (failErr == 0) return 0;
    errno = failErr;
    return -1;
  }
  const std::size_t n = std::min(size, allowed);
  allowed -= n;
  return ::write(fd, data, n);
}
// Takes one byte at a time, as a system may under pressure.
ssize_t OneByteWrite(int fd, const void* data, std::size_t size) {
  ++writeCalls;
  return ::write(fd, data, size > 0 ? 1 : 0);
}

TEST_F(FilesTest, AWriteThatFailsPartWayLeavesTheOldFileAsItWas) {
  const std::string old = "2\r\n1 2\r\n3 4\r\n";
  struct Case {
    std::size_t allowed;
    int err;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {0, ENOSPC, "EInOutError 112: I/O error 112"},  {5, ENOSPC, "EInOutError 112: I/O error 112"},
      {20, EDQUOT, "EInOutError 112: I/O error 112"}, {7, EIO, "EInOutError 1117: I/O error 1117"},
      {3, 0, "EInOutError 112: I/O error 112"},  // a write that takes nothing: no room
  };
  TMatrix m = Filled(0);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) At(m, r, c) = r * 10 + c + 0.5;
  }
  for (const Case& c : cases) {
    Put(Path("d.txt"), old);
    allowed = c.allowed;
    failErr = c.err;
    writeCalls = 0;
    SetWriteCallForTesting(FailingWrite);
    EXPECT_EQ(Outcome([&] { WriteDataFile(Path("d.txt"), 3, m); }), c.outcome) << c.allowed;
    SetWriteCallForTesting(nullptr);
    EXPECT_GE(writeCalls, c.allowed > 0 ? 2 : 1) << "the failure came part-way";
    EXPECT_EQ(Get(Path("d.txt")), old);
    EXPECT_EQ(Names(dir_), std::set<std::string>{"d.txt"});
  }
  // Short writes are carried on until everything is written.
  writeCalls = 0;
  SetWriteCallForTesting(OneByteWrite);
  WriteDataFile(Path("d.txt"), 3, m);
  SetWriteCallForTesting(nullptr);
  const std::string bytes = "3\r\n0.5 1.5 2.5\r\n10.5 11.5 12.5\r\n20.5 21.5 22.5\r\n";
  EXPECT_EQ(Get(Path("d.txt")), bytes);
  EXPECT_EQ(writeCalls, static_cast<int>(bytes.size()));
}

// The same on a real full disk: a small file system that the test mounts.
TEST_F(FilesTest, AFullDiskLeavesTheOldFileAsItWas) {
  const std::string small = Path("small");
  fs::create_directory(small);
  std::string why;
  if (!Mount("tmpfs", small, "tmpfs", 0, "size=64k", why)) {
    GTEST_SKIP() << "cannot mount a small file system to fill (" << why
                 << "); the write seam test covers the failure";
  }
  const std::string target = small + "/d.txt";
  Put(target, "1\r\n5\r\n");
  // Fill every block that is left.
  {
    const int fd = ::open((small + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
  EXPECT_EQ(Outcome([&] { WriteDataFile(target, 2, Filled(1)); }),
            "EInOutError 112: I/O error 112");
  EXPECT_EQ(Get(target), "1\r\n5\r\n");
  EXPECT_EQ(Names(small), (std::set<std::string>{"d.txt", "filler"}));

  // With room for part of it: a result text larger than the disk gets part-way and fails.
  ASSERT_EQ(::truncate((small + "/filler").c_str(), 0), 0);
  EXPECT_EQ(Outcome([&] { WriteResultFile(target, std::string(200000, '7')); }),
            "EInOutError 112: I/O error 112");
  EXPECT_EQ(Get(target), "1\r\n5\r\n");
  EXPECT_EQ(Names(small), (std::set<std::string>{"d.txt", "filler"}));
  // The failed write gave its room back.
  WriteDataFile(target, 2, Filled(1));
  EXPECT_EQ(Get(target), "2\r\n1 1\r\n1 1\r\n");
}

// ---- Reading

// Each row runs alone as HandWrittenFiles/Read.Reads/<name>, each bad file as
// BadFiles/Refused.ChangesNothing/<name>.
struct ReadCase {
  std::string name;
  std::string bytes;
  char separator;
  int order;
  std::vector<double> block;  // the leading order x order block, row by row
};
// A failure report names the row; its bytes may be a megabyte.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

std::vector<ReadCase> HandWrittenFiles() {
  const std::vector<double> ten(100, 1.0);
  std::string tenRows = "$A\r\n";
  for (int r = 0; r < 10; ++r) tenRows += "1 1 1 1 1 1 1 1 1 1\r\n";
  // Lines of exactly the longest length: what ends them or is dropped from them is not counted.
  const std::size_t limit = kMaxDataLineLength;
  const std::string longOrder = std::string(limit - 1, ' ') + "1";
  std::string manyValues;  // 524,288 values and one space after the last
  while (manyValues.size() < limit) manyValues += "1 ";
  return {
      {"the example",
       "3\r\n1 2 3\r\n4 5 6.5\r\n-7 0.1 1E20\r\n",
       '.',
       3,
       {1, 2, 3, 4, 5, 6.5, -7, 0.1, 1e20}},
      {"the example with commas",
       "3\r\n1 2 3\r\n4 5 6,5\r\n-7 0,1 1E20\r\n",
       ',',
       3,
       {1, 2, 3, 4, 5, 6.5, -7, 0.1, 1e20}},
      {"LF only", "2\n1 2\n3 4\n", '.', 2, {1, 2, 3, 4}},
      {"no line end after the last row", "2\r\n1 2\r\n3 4", '.', 2, {1, 2, 3, 4}},
      {"spaces before the rows", "2\r\n   1 2\r\n 3 4\r\n", '.', 2, {1, 2, 3, 4}},
      {"several spaces between", "2\r\n1    2\r\n3  4\r\n", '.', 2, {1, 2, 3, 4}},
      {"one space after the last value", "2\r\n1 2 \r\n3 4 \r\n", '.', 2, {1, 2, 3, 4}},
      {"plus signs", "2\r\n+1 +2.5\r\n3 +4E+1\r\n", '.', 2, {1, 2.5, 3, 40}},
      {"lines after the last row", "2\r\n1 2\r\n3 4\r\nnotes\r\n\r\n  \r\n", '.', 2, {1, 2, 3, 4}},
      {"space before the order",
       " 3\r\n1 0 0\r\n0 1 0\r\n0 0 1\r\n",
       '.',
       3,
       {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"order in hexadecimal", tenRows, '.', 10, ten},
      {"order with sign and zeros", "+002\r\n1 2\r\n3 4\r\n", '.', 2, {1, 2, 3, 4}},
      {"extra values are dropped", "2\r\n1 2 3\r\n4 5 6\r\n", '.', 2, {1, 2, 4, 5}},
      {"a lone CR joins", "2\r\n1\r2 3\r\n4 5\r\n", '.', 2, {12, 3, 4, 5}},
      {"Ctrl-Z after the last line end", "1\r\n5\r\n\x1a", '.', 1, {5}},
      {"Ctrl-Z ending the last row", "1\r\n5\x1a", '.', 1, {5}},
      {"order one", "1\r\n-0.5\r\n", '.', 1, {-0.5}},
      {"underflow is zero", "1\r\n1e-400\r\n", '.', 1, {0}},
      {"the longest order line", longOrder + "\r\n5", '.', 1, {5}},
      {"the longest row, CR LF", "2\r\n" + manyValues + "\r\n1 1\r\n", '.', 2, {1, 1, 1, 1}},
      {"the longest row, LF", "2\r\n" + manyValues + "\n1 1", '.', 2, {1, 1, 1, 1}},
      {"the longest row, last in the file, Ctrl-Z", "1\r\n" + manyValues + "\x1a", '.', 1, {1}},
      {"the longest row with its CRs",
       "1\r\n" + std::string(limit - 1, '\r') + "7\r\n",
       '.',
       1,
       {7}},
      {"a byte-order mark in front",
       "\xEF\xBB\xBF"
       "2\r\n1 2\r\n3 4\r\n",
       '.',
       2,
       {1, 2, 3, 4}},
  };
}

class Read : public FilesTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Read, Reads) {
  const ReadCase& c = GetParam();
  DecimalSeparator = c.separator;
  Order = 3;
  Matrix = Filled(7);
  Put(Path("in.txt"), c.bytes);
  ASSERT_EQ(Outcome([&] { ReadDataFile(Path("in.txt")); }), "ok");
  EXPECT_EQ(Order, c.order);
  // The block comes from the file; everything outside it keeps the earlier 7s.
  for (int r = 0; r < MaxOrder; ++r) {
    for (int col = 0; col < MaxOrder; ++col) {
      const bool inside = r < c.order && col < c.order;
      EXPECT_EQ(At(Matrix, r, col), inside ? c.block[r * c.order + col] : 7.0)
          << "at " << r << "," << col;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HandWrittenFiles, Read, ::testing::ValuesIn(HandWrittenFiles()),
                         RowNamed());

struct BadCase {
  std::string name;
  std::string bytes;
  char separator;
  std::string outcome;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

std::vector<BadCase> BadFiles() {
  const std::string badOrder =
      "EDataFileError: Ordinul determinantului din fisier trebuie sa fie intre 1 si 10!";
  const std::string emptyValue = "EConvertError: '' is not a valid floating point value";
  std::string elevenRows = "11\r\n";
  for (int r = 0; r < 11; ++r) elevenRows += "1 1 1 1 1 1 1 1 1 1 1\r\n";
  const std::size_t limit = kMaxDataLineLength;
  const auto tooLong = [](int line) {
    return "EDataFileError: Linia " + IntToStr(line) + " din fisier este prea lunga!";
  };
  std::string manyValues;  // 524,288 values: the longest row that still reads
  while (manyValues.size() < limit - 1) manyValues += "1 ";
  manyValues.pop_back();
  std::string shortTenth = "10\r\n";
  for (int r = 0; r < 9; ++r) shortTenth += "1 1 1 1 1 1 1 1 1 1\r\n";
  shortTenth += "1 1 1 1 1 1 1 1 1\r\n";
  return {
      {"an empty file", "", '.', "EConvertError: '' is not a valid integer value"},
      {"an empty order line", "\r\n1\r\n", '.', "EConvertError: '' is not a valid integer value"},
      {"a space after the order", "3 \r\n1 2 3\r\n", '.',
       "EConvertError: '3 ' is not a valid integer value"},
      {"a decimal order", "3.0\r\n", '.', "EConvertError: '3.0' is not a valid integer value"},
      {"words before the order", "n=3\r\n", '.',
       "EConvertError: 'n=3' is not a valid integer value"},
      {"a tab before the order", "\t3\r\n", '.',
       "EConvertError: '\t3' is not a valid integer value"},
      // A byte-order mark anywhere but in the first three bytes is text.
      {"a byte-order mark after a space",
       " \xEF\xBB\xBF"
       "1\r\n5\r\n",
       '.',
       "EConvertError: ' \xEF\xBB\xBF"
       "1' is not a valid integer value"},
      {"two byte-order marks",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "1\r\n5\r\n",
       '.',
       "EConvertError: '\xEF\xBB\xBF"
       "1' is not a valid integer value"},
      {"a byte-order mark in front of a row",
       "1\r\n\xEF\xBB\xBF"
       "5\r\n",
       '.',
       "EConvertError: '\xEF\xBB\xBF"
       "5' is not a valid floating point value"},
      {"a cut byte-order mark",
       "\xEF\xBB"
       "1\r\n5\r\n",
       '.',
       "EConvertError: '\xEF\xBB"
       "1' is not a valid integer value"},
      {"only a byte-order mark", "\xEF\xBB\xBF", '.',
       "EConvertError: '' is not a valid integer value"},
      {"lone CRs join the lines", "2\r1 2\r3 4", '.',
       "EConvertError: '21 23 4' is not a valid integer value"},
      {"a picture", "\x89PNG\r\n\x1a\n", '.',
       "EConvertError: '\x89PNG' is not a valid integer value"},
      // Rows that hold no value where one is due.
      {"the third row missing", "3\r\n1 2 3\r\n4 5 6\r\n", '.', emptyValue},
      {"an empty row", "2\r\n\r\n1 2\r\n", '.', emptyValue},
      {"a row of spaces", "2\r\n   \r\n1 2\r\n", '.', emptyValue},
      {"two spaces after the last value", "2\r\n1 2  \r\n3 4\r\n", '.', emptyValue},
      {"the second row missing", "2\r\n1 2\r\n", '.', emptyValue},
      // Values that are no numbers here.
      {"a comma with a dot separator", "2\r\n2,5 1\r\n1 1\r\n", '.',
       "EConvertError: '2,5' is not a valid floating point value"},
      {"a dot with a comma separator", "2\r\n2.5 1\r\n1 1\r\n", ',',
       "EConvertError: '2.5' is not a valid floating point value"},
      {"a tab between values", "2\r\n1\t2 3\r\n1 1\r\n", '.',
       "EConvertError: '1\t2' is not a valid floating point value"},
      {"letters as a value", "2\r\nabc 1\r\n1 1\r\n", '.',
       "EConvertError: 'abc' is not a valid floating point value"},
      {"a fraction", "2\r\n1/2 1\r\n1 1\r\n", '.',
       "EConvertError: '1/2' is not a valid floating point value"},
      {"letters past the order", "2\r\n1 2 abc\r\n4 5\r\n", '.',
       "EConvertError: 'abc' is not a valid floating point value"},
      {"Ctrl-Z inside a row",
       "1\r\n5\x1a"
       "6\r\n",
       '.',
       "EConvertError: '5\x1a"
       "6' is not a valid floating point value"},
      {"an overflowing value", "2\r\n1e400 1\r\n1 1\r\n", '.',
       "EOverflow: Floating point overflow"},
      {"an overflowing value past the order", "2\r\n1 1 -1e400\r\n1 1\r\n", '.',
       "EOverflow: Floating point overflow"},
      // Orders with no room or no matrix, refused before any row.
      {"order zero", "0\r\n", '.', badOrder},
      {"a negative order", "-1\r\n1\r\n", '.', badOrder},
      {"the smallest int order", "-2147483648\r\n", '.', badOrder},
      {"the largest int order", "2147483647\r\n", '.', badOrder},
      {"order eleven in hexadecimal", "$B\r\n", '.', badOrder},
      {"order eleven with its rows", elevenRows, '.', badOrder},
      {"order eleven without rows", "11\r\nabc\r\n", '.', badOrder},
      // A row of numbers, but too few of them.
      {"too few values in the last row", "3\r\n1 2 3\r\n4 5\r\n7 8 9\r\n", '.',
       "EDataFileError: Linia 3 din fisier are mai putin de 3 elemente!"},
      {"one value and a space", "2\r\n1 \r\n3 4\r\n", '.',
       "EDataFileError: Linia 2 din fisier are mai putin de 2 elemente!"},
      {"too few values in the tenth row", shortTenth, '.',
       "EDataFileError: Linia 11 din fisier are mai putin de 10 elemente!"},
      // One byte more than the longest line, wherever it stands; a dropped CR counts.
      {"an order line a byte too long", std::string(limit, ' ') + "1\r\n5\r\n", '.', tooLong(1)},
      {"a first line a byte too long without an end", std::string(limit + 1, '1'), '.', tooLong(1)},
      {"a row a byte too long by its last spaces", "2\r\n1 1\r\n" + manyValues + "  \r\n", '.',
       tooLong(3)},
      {"a line of CRs a byte too long", "1\r\n" + std::string(limit, '\r') + "7\r\n", '.',
       tooLong(2)},
      {"a line a byte too long before a Ctrl-Z", std::string(limit, ' ') + "\x1a\r\n", '.',
       tooLong(1)},  // only a closing Ctrl-Z is free
      // Within the limit the values past the order are still checked.
      {"a bad value past the order in the longest row",
       "1\r\n" + manyValues.substr(0, limit - 3) + " x", '.',
       "EConvertError: 'x' is not a valid floating point value"},
  };
}

class Refused : public FilesTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(Refused, ChangesNothing) {
  const BadCase& c = GetParam();
  DecimalSeparator = c.separator;
  Order = 2;
  Matrix = Filled(9);
  Put(Path("bad.txt"), c.bytes);
  EXPECT_EQ(Shortened(Outcome([&] { ReadDataFile(Path("bad.txt")); })), c.outcome)
      << Visible(c.bytes.substr(0, 60));
  EXPECT_EQ(Order, 2);
  EXPECT_EQ(Matrix, Filled(9));
}

INSTANTIATE_TEST_SUITE_P(BadFiles, Refused, ::testing::ValuesIn(BadFiles()), RowNamed());

// What a read cost in a child process of its own: its outcome, its time, and how far its
// peak memory rose above what it held when it began.
struct ReadCost {
  std::string outcome;
  double seconds = 0;
  long extraKiB = 0;
};

long PeakKiB() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A read that runs away is stopped after 20 s or 1 GB, so that a fault costs the machine
// little; it then reports what stopped it.
ReadCost CostOfReading(const std::string& path) {
  int fds[2];
  if (::pipe(fds) != 0) return {"pipe failed"};
  const pid_t child = ::fork();
  if (child < 0) return {"fork failed"};
  if (child == 0) {
    ::close(fds[0]);
    const long before = PeakKiB();
    const auto start = std::chrono::steady_clock::now();
    std::string report = Outcome([&] { ReadDataFile(path); });
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    report += "\n" + std::to_string(took.count()) + "\n" + std::to_string(PeakKiB() - before);
    const bool sent =
        ::write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  const auto start = std::chrono::steady_clock::now();
  std::string stopped;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    std::ifstream statm("/proc/" + std::to_string(child) + "/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    if (resident * (::sysconf(_SC_PAGESIZE) / 1024) > 1024 * 1024) {
      stopped = "stopped above 1 GB";
    } else if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
      stopped = "stopped after 20 s";
    }
    if (!stopped.empty()) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    ::usleep(10000);
  }
  std::string report;
  char piece[256];
  for (ssize_t n; (n = ::read(fds[0], piece, sizeof piece)) > 0;) report.append(piece, n);
  ::close(fds[0]);
  if (!stopped.empty()) return {stopped};
  ReadCost cost;
  std::istringstream lines(report);
  std::getline(lines, cost.outcome);
  lines >> cost.seconds >> cost.extraKiB;
  return cost;
}

// A line with no end in sight is refused as soon as it passes the limit, whatever the file's
// size: the read neither takes memory in step with the line nor reads on to its end.
TEST_F(FilesTest, AnEndlessLineIsRefusedQuicklyAndInLittleMemory) {
  // A row line of 300 MB of digits, written for real.
  {
    const int fd = ::open(Path("long-row.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string block(1 << 20, '0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('0' + i % 10);
    bool written = ::write(fd, "2\r\n1 2\r\n", 8) == 8;
    for (int i = 0; i < 300 && written; ++i) {
      written = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    }
    written = written && ::write(fd, "\r\n", 2) == 2;
    ::close(fd);
    ASSERT_TRUE(written) << std::strerror(errno);
  }
  // 100 GB that take no disk: the file system reads the hole as NUL bytes, one endless line.
  {
    const int fd = ::open(Path("sparse.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const bool sized = ::ftruncate(fd, off_t{100} << 30) == 0;
    const int err = errno;
    ::close(fd);
    if (!sized) GTEST_SKIP() << "no 100 GB sparse file here: " << std::strerror(err);
  }
  struct Case {
    std::string name;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"long-row.txt", "EDataFileError: Linia 3 din fisier este prea lunga!"},
      {"sparse.txt", "EDataFileError: Linia 1 din fisier este prea lunga!"},
  };
  for (const Case& c : cases) {
    const ReadCost cost = CostOfReading(Path(c.name));
    EXPECT_EQ(cost.outcome, c.outcome) << c.name;
    EXPECT_LT(cost.seconds, 3.0) << c.name;
    EXPECT_LT(cost.extraKiB, 64 * 1024) << c.name;
    std::printf("%s: %.3f s, %ld KiB above the start\n", c.name.c_str(), cost.seconds,
                cost.extraKiB);
  }
}

TEST_F(FilesTest, FilesThatCannotBeOpenedOrReadAreIoErrors) {
  fs::create_directory(Path("folder"));
  Put(Path("plain"), "1\r\n5\r\n");
  struct Case {
    std::string path;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {Path("removed.txt"), "EInOutError 2: File not found"},
      {Path("nofolder/d.txt"), "EInOutError 3: Invalid filename"},
      {Path("plain/d.txt"), "EInOutError 3: Invalid filename"},
      {Path("folder"), "EInOutError 5: File access denied"},
      {Path(std::string(300, 'n')), "EInOutError 206: I/O error 206"},
      {Path("deep/" + std::string(5000, 'd')), "EInOutError 206: I/O error 206"},
      {Path(std::string("plain\0.txt", 10)), "EInOutError 3: Invalid filename"},
  };
  for (const Case& c : cases) {
    const std::size_t descriptors = OpenDescriptors();
    Order = 2;
    Matrix = Filled(9);
    EXPECT_EQ(Outcome([&] { ReadDataFile(c.path); }), c.outcome)
        << Visible(c.path.substr(dir_.size()));
    EXPECT_EQ(Order, 2);
    EXPECT_EQ(Matrix, Filled(9));
    EXPECT_EQ(OpenDescriptors(), descriptors)
        << "left open by " << Visible(c.path.substr(dir_.size(), 40));
  }
}

// Whether the system reports a descriptor that only looks at a file (O_PATH) to a watch on it
// as an open of the file; path is a scratch file for the probe.
bool LooksAreReportedAsOpens(const std::string& path) {
  std::ofstream(path) << "probe";
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0 || ::inotify_add_watch(watch, path.c_str(), IN_OPEN) < 0) return true;
  const int look = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (look >= 0) ::close(look);
  alignas(inotify_event) char events[256];
  const bool reported = ::read(watch, events, sizeof events) > 0;
  ::close(watch);
  ::unlink(path.c_str());
  return reported;
}

// What is not a plain file is refused before anything is read, and without being opened: a
// named pipe would wait for a writer or read as an empty file, a device could act on being
// opened. The system reports every real open of a file to a watch on it, and no look.
TEST_F(FilesTest, SpecialFilesAreRefusedUnopenedAndOtherFailuresKeepTheirOwnCodes) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(Path("written-pipe").c_str(), 0644), 0);
  const int writer = ::open(Path("written-pipe").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "1\r\n5\r\n", 6), 6);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Path("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  // A device of the null kind of our own, where we may make one; else the system's.
  const std::string device = ::mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                                 ? Path("null")
                                 : "/dev/null";
  fs::create_directory(Path("folder"));
  fs::create_symlink("loop2", Path("loop1"));
  fs::create_symlink("loop1", Path("loop2"));
  fs::create_symlink("pipe", Path("link-to-pipe"));
  struct Case {
    std::string path;
    std::string outcome;
  };
  const std::string denied = "EInOutError 5: File access denied";
  const std::vector<Case> cases = {
      {Path("pipe"), denied},
      {Path("written-pipe"), denied},
      {socketPath, denied},
      {device, denied},
      {Path("folder"), denied},
      {Path("link-to-pipe"), denied},
      {Path("loop1"), "EInOutError 1921: I/O error 1921"},
  };
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  for (const Case& c : cases) {
    if (c.path != Path("loop1")) {
      ASSERT_GE(::inotify_add_watch(watch, c.path.c_str(), IN_OPEN), 0);
    }
  }
  for (const Case& c : cases) {
    Order = 2;
    Matrix = Filled(9);
    EXPECT_EQ(Outcome([&] { ReadDataFile(c.path); }), c.outcome) << c.path;
    EXPECT_EQ(Order, 2) << c.path;
    // Writing is refused the same way, and leaves the file what it was.
    EXPECT_EQ(Outcome([&] { WriteResultFile(c.path, "1"); }), c.outcome) << c.path;
  }
  alignas(inotify_event) char events[4096];
  const ssize_t opened = ::read(watch, events, sizeof events);
  // Kernels before 6.6 report a look (O_PATH) as an open too; there the watch cannot tell.
  if (!LooksAreReportedAsOpens(Path("probe"))) {
    EXPECT_LT(opened, 0) << "a special file was opened";
  }
  ::close(watch);
  // The pipe still holds what its writer put in.
  char held[16];
  EXPECT_EQ(::read(writer, held, sizeof held), 6);
  ::close(writer);
  ::close(listener);
  struct stat st;
  ASSERT_EQ(::lstat(socketPath.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  ASSERT_EQ(::lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A file that another program holds with a lease (as one that shares nothing does) is "in
// use" at once, instead of after the system's 45 s wait for the lease to break.
TEST_F(FilesTest, AFileHeldWithALeaseIsInUseAtOnce) {
  Put(Path("held.txt"), "1\r\n5\r\n");
  const int holder = ::open(Path("held.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // The break of the lease is told to its holder, this process, by a signal.
  const auto savedSignal = std::signal(SIGIO, SIG_IGN);
  if (::fcntl(holder, F_SETLEASE, F_WRLCK) != 0) {
    const int err = errno;
    ::close(holder);
    std::signal(SIGIO, savedSignal);
    GTEST_SKIP() << "no lease here: " << std::strerror(err);
  }
  const auto start = std::chrono::steady_clock::now();
  const std::string outcome = Outcome([&] { ReadDataFile(Path("held.txt")); });
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  ::close(holder);
  std::signal(SIGIO, savedSignal);
  EXPECT_EQ(outcome, "EInOutError 32: I/O error 32");
  EXPECT_LT(took.count(), 5.0);
}

TEST_F(FilesTest, AnUnreadableFileIsAccessDenied) {
  Put(Path("secret.txt"), "1\r\n5\r\n");
  ASSERT_EQ(::chmod(Path("secret.txt").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  const auto outcome = [&] { return Outcome([&] { ReadDataFile(Path("secret.txt")); }); };
  if (geteuid() != 0) {
    EXPECT_EQ(outcome(), "EInOutError 5: File access denied");
    return;
  }
  // Root reads a file whatever its rights, so the read runs as an ordinary user in a child.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(outcome() == "EInOutError 5: File access denied" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "running as root and cannot become another user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the read as user 65534 was not refused with code 5";
}

TEST_F(FilesTest, TooManyOpenFiles) {
  Put(Path("d.txt"), "1\r\n5\r\n");
  // UBSan's first look at an object's dynamic type tests the memory through a pipe, which
  // needs free descriptors; an I/O error raised now lets it look before they are used up.
  EXPECT_EQ(Outcome([&] { ReadDataFile(Path("missing.txt")); }), "EInOutError 2: File not found");
  // A low limit for this process, used up with files of its own.
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> fds;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fds.push_back(fd);
  const int err = errno;
  const std::string read = Outcome([&] { ReadDataFile(Path("d.txt")); });
  const std::string write = Outcome([&] { WriteResultFile(Path("r.txt"), "1"); });
  for (int fd : fds) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_EQ(err, EMFILE);
  EXPECT_EQ(read, "EInOutError 4: Too many open files");
  EXPECT_EQ(write, "EInOutError 4: Too many open files");
  EXPECT_EQ(Names(dir_), std::set<std::string>{"d.txt"});
}

}  // namespace
