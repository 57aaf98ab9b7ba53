// The save path under fuzzing: a data file or a result file saved through every kind of path
// (a plain one, links to the file, a link among the folders, a chain of links, a missing
// folder or a file in its place, and a folder, a named pipe or a circle of links where the
// file belongs), new or over an existing file, with unnamed or named temporaries, beside a
// killed save's temporary and a look-alike, with a write that fails part-way, a target that
// changes before Close, a writer dropped unfinished, and (as root) another user's link or file
// in a shared sticky folder. Afterwards the saved file holds exactly the bytes saved, or the
// old ones where the save was refused; the folder holds what it held (the killed save's
// temporary swept after a save that completed); and the file reads back as the model of the
// read has it.
//
// Byte 0: bits 0-2 the kind of path, bit 3 an old file first, bit 4 named temporaries, bit 5 a
// data file (else a result file), bit 6 a killed save's temporary and a look-alike beside,
// bit 7 a write that fails. Byte 1: bits 0-1 the old file's mode, bits 2-3 the umask, bit 4
// an attribute on the old file, bit 5 the target made read-only before Close, bit 6 the shared
// sticky folder, bit 7 the writer dropped before Close. Byte 2: how many bytes the failing
// write lets through (x 700); byte 3 its error. The rest is the text, or the data file's order
// and entries.
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "engine/determinant.h"
#include "files/datafile.h"
#include "numtext/numtext.h"
#include "platform/exceptions.h"
#include "platform/text_file.h"
#include "tests/fuzz/datafile_model.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

namespace fs = std::filesystem;

// The folder where the files of this run stand.
const std::string& Folder() { return ScratchFolder("fuzz_save"); }

// Every name under folder with what it is: a link's text, a file's bytes, a folder.
std::set<std::string> Scene(const std::string& folder) {
  std::set<std::string> scene;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().string().substr(folder.size());
    if (entry.is_symlink()) {
      scene.insert(name + " -> " + fs::read_symlink(entry.path()).string());
    } else if (entry.is_regular_file()) {
      scene.insert(name + " = " + Get(entry.path()));
    } else {
      scene.insert(name + " (other)");
    }
  }
  return scene;
}

// Whether the folder holds what it should; if not, what differs.
bool SameScene(const std::set<std::string>& is, const std::set<std::string>& should) {
  if (is == should) return true;
  for (const std::string& entry : is) {
    if (should.count(entry) == 0) std::fprintf(stderr, "there: %s\n", entry.substr(0, 80).c_str());
  }
  for (const std::string& entry : should) {
    if (is.count(entry) == 0) std::fprintf(stderr, "missing: %s\n", entry.substr(0, 80).c_str());
  }
  return false;
}

std::string Outcome(const std::function<void()>& operation) {
  try {
    operation();
    return "ok";
  } catch (const EInOutError& e) {
    return "EInOutError " + std::to_string(e.ErrorCode) + ": " + e.Message();
  }
}

// The write call that lets `allowed` bytes through and then fails with `failure`.
std::size_t allowed = 0;
int failure = 0;
ssize_t FailingWrite(int fd, const void* data, std::size_t size) {
  if (allowed == 0) {
    errno = failure;
    return -1;
  }
  const std::size_t n = size < allowed ? size : allowed;
  allowed -= n;
  return ::write(fd, data, n);
}

// The temporary that a save killed before Close leaves in folder.
void LeaveTemporary(const std::string& folder) {
  const pid_t child = ::fork();
  Check(child >= 0, "no fork");
  if (child == 0) {
    SetUnnamedTemporariesForTesting(false);
    TTextWriter writer(folder + "/other.txt");
    writer.Write("killed");
    ::_exit(0);
  }
  int status = 0;
  // libFuzzer's timer interrupts the wait once a second.
  while (::waitpid(child, &status, 0) < 0) Check(errno == EINTR, "no child to wait for");
  Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the killed save did not start");
}

const std::string kDenied = "EInOutError 5: File access denied";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t how = data[0], with = data[1];
  const std::string rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  const int kind = how & 7;
  const bool old = (how & 8) != 0, named = (how & 16) != 0, dataFile = (how & 32) != 0;
  const bool beside = (how & 64) != 0, failing = (how & 128) != 0;
  static constexpr mode_t kModes[] = {0600, 0640, 0666, 0444};
  static constexpr mode_t kMasks[] = {022, 077, 0, 027};
  const mode_t oldMode = kModes[with & 3], mask = kMasks[(with >> 2) & 3];
  const bool attribute = (with & 16) != 0, changes = (with & 32) != 0;
  const bool shared = (with & 64) != 0 && ::geteuid() == 0 && kind <= 1;
  const bool dropped = (with & 128) != 0;

  const std::string& f = Folder();
  for (const auto& entry : fs::directory_iterator(f)) fs::remove_all(entry.path());
  fs::create_directory(f + "/real");
  // The path saved to, the file it names, and what the save must end in.
  std::string path = f + "/t.txt", file = path, expected = "ok";
  switch (kind) {
    case 1:
      path = f + "/abs";
      file = f + "/real/t.txt";
      fs::create_symlink(file, path);
      break;
    case 2:
      fs::create_directory_symlink("real", f + "/folderlink");
      path = f + "/folderlink/t.txt";
      file = f + "/real/t.txt";
      break;
    case 3:
      fs::create_symlink("hop", f + "/chain");
      fs::create_symlink("real/../real/t.txt", f + "/hop");
      path = f + "/chain";
      file = f + "/real/t.txt";
      break;
    case 4:
      // A folder of the path that is missing, or a file where it belongs.
      if (old) Put(f + "/nofolder", "a file");
      path = f + "/nofolder/t.txt";
      expected = "EInOutError 3: Invalid filename";
      break;
    case 5:
      fs::create_directory(path);
      expected = kDenied;
      break;
    case 6:
      Check(::mkfifo(path.c_str(), 0644) == 0, "no named pipe");
      expected = kDenied;
      break;
    case 7:
      fs::create_symlink("loop", path);
      fs::create_symlink("t.txt", f + "/loop");
      expected = "EInOutError 1921: I/O error 1921";
      break;
  }
  if (shared) {
    // Another user's link or file in a folder that everyone may write, with the sticky bit.
    fs::create_directory(f + "/sticky");
    Check(::chmod((f + "/sticky").c_str(), 01777) == 0, "no sticky folder");
    path = f + "/sticky/" + (kind == 0 ? "t.txt" : "abs");
    if (kind == 0) file = path;
    if (kind == 1) fs::create_symlink(file, path);
    if (kind == 1 || old) expected = kDenied;
  }
  const bool exists = old && kind <= 3;
  if (exists) {
    Put(file, "old bytes");
    Check(::chmod(file.c_str(), oldMode) == 0, "cannot set the old file's mode");
    if (attribute) (void)::setxattr(file.c_str(), "user.kept", "yes", 3, 0);
    if (oldMode == 0444 && expected == "ok") expected = kDenied;
  }
  if (shared && (kind == 1 || exists)) {
    Check(::lchown(path.c_str(), 3333, 3333) == 0, "cannot give the planted one away");
  }
  // Beside the file that the save reaches, where its sweep looks.
  std::string killed;
  if (beside && kind <= 3) {
    const std::string home = file.substr(0, file.rfind('/'));
    Put(home + "/.save-00000000-00000000.tmp", "a look-alike");
    const std::set<std::string> before = Scene(f);
    LeaveTemporary(home);
    for (const std::string& entry : Scene(f)) {
      if (before.count(entry) == 0) killed = entry;
    }
    Check(!killed.empty(), "the killed save left nothing");
  }

  // What is saved.
  std::string bytes;
  int order = 1 + (rest.empty() ? 0 : static_cast<unsigned char>(rest[0]) % MaxOrder);
  TMatrix matrix{};
  if (dataFile) {
    bytes = IntToStr(order) + "\r\n";
    for (int r = 0; r < order; ++r) {
      for (int c = 0; c < order; ++c) {
        const std::size_t at = 1 + static_cast<std::size_t>(r * order + c);
        At(matrix, r, c) = at < rest.size() ? static_cast<signed char>(rest[at]) / 4.0 : 0.0;
        // Two appends: the sum of a literal and a string trips GCC 12's -Wrestrict at -O3.
        if (c > 0) bytes += ' ';
        bytes += FloatToStr(At(matrix, r, c));
      }
      bytes += "\r\n";
    }
  } else {
    bytes = rest + "\r\n";
  }
  const bool direct = !dataFile && (changes || dropped);
  if (failing && expected == "ok" && !(direct && dropped)) {
    // Each error with what the user is shown for it.
    static const struct {
      int err;
      const char* shown;
    } kErrors[] = {
        {ENOSPC, "EInOutError 112: I/O error 112"},   {EIO, "EInOutError 1117: I/O error 1117"},
        {EDQUOT, "EInOutError 112: I/O error 112"},   {EFBIG, "EInOutError 223: I/O error 223"},
        {EPERM, "EInOutError 5: File access denied"},
    };
    allowed = static_cast<std::size_t>(data[2]) * 700;
    failure = kErrors[data[3] % 5].err;
    if (bytes.size() > allowed) expected = kErrors[data[3] % 5].shown;
    SetWriteCallForTesting(FailingWrite);
  }
  if (direct && dropped && expected == "ok") expected = "dropped";
  if (direct && changes && !dropped && expected == "ok") expected = kDenied;

  const std::set<std::string> scene = Scene(f);
  bool putThere = false;
  const mode_t savedMask = ::umask(mask);
  SetUnnamedTemporariesForTesting(!named);
  const std::string outcome = Outcome([&] {
    if (dataFile) {
      WriteDataFile(path, order, matrix);
    } else if (!direct) {
      WriteResultFile(path, rest);
    } else {
      TTextWriter writer(path);
      writer.WriteLn(rest);
      if (dropped) return;
      // Another program puts a read-only file where the save is to go.
      fs::remove(file);
      Put(file, "put there meanwhile");
      Check(::chmod(file.c_str(), 0444) == 0, "cannot make the file read-only");
      putThere = true;
      writer.Close();
    }
  });
  SetUnnamedTemporariesForTesting(true);
  SetWriteCallForTesting(nullptr);
  ::umask(savedMask);
  Check(outcome == (expected == "dropped" ? "ok" : expected), "the save ended otherwise");

  if (expected != "ok") {
    std::set<std::string> now = scene;
    if (putThere) {
      // Only what the other program put there changed.
      for (auto it = now.begin(); it != now.end();) {
        it = it->rfind(file.substr(f.size()) + " = ", 0) == 0 ? now.erase(it) : std::next(it);
      }
      now.insert(file.substr(f.size()) + " = put there meanwhile");
    }
    Check(SameScene(Scene(f), now), "a refused or unfinished save changed the folder");
    if (kind >= 4) {
      // Reading is refused the same way.
      Check(Outcome([&] { ReadDataFile(path); }) == expected, "the read ended otherwise");
    }
    return 0;
  }
  Check(Get(file) == bytes, "the saved file does not hold the bytes saved");
  struct stat st;
  Check(::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode), "no saved file");
  Check((st.st_mode & 07777) == (exists ? oldMode : 0666 & ~mask), "the saved file's mode");
  if (exists && attribute) {
    char value[8];
    const ssize_t n = ::getxattr(file.c_str(), "user.kept", value, sizeof value);
    Check(n < 0 ? errno == ENOTSUP : std::string(value, n) == "yes", "the attribute was lost");
  }
  // Only the saved file changed, and the killed save's temporary went.
  std::set<std::string> now = scene;
  for (auto it = now.begin(); it != now.end();) {
    it = it->rfind(file.substr(f.size()) + " = ", 0) == 0 || *it == killed ? now.erase(it)
                                                                           : std::next(it);
  }
  now.insert(file.substr(f.size()) + " = " + bytes);
  Check(SameScene(Scene(f), now), "the save left the folder otherwise");
  // The saved file, through its path, reads as the model reads its bytes.
  TMatrix before;
  before.fill(-3.5);
  for (const char separator : {'.', ','}) {
    DecimalSeparator = separator;
    Check(SameRead(RealRead(4, before, [&] { ReadDataFile(path); }),
                   ModelReadDataFile(bytes, separator, 4, before)),
          "the saved file does not read as the model has it");
  }
  DecimalSeparator = '.';
  return 0;
}
