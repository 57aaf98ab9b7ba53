#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {

// The messages of the I/O error codes; every other code reads "I/O error <code>".
struct TCodeMessage {
  int code;
  const char* message;
};
constexpr TCodeMessage kCodeMessages[] = {
    {2, "File not found"},          {3, "Invalid filename"},          {4, "Too many open files"},
    {5, "File access denied"},      {100, "Read beyond end of file"}, {101, "Disk full"},
    {106, "Invalid numeric input"},
};

// How the C library's errors map to those codes. ENOENT is 3 instead of 2 when the folder
// that should hold the file does not exist (see InOutErrorFromErrno).
struct TErrnoCode {
  int err;
  int code;
};
constexpr TErrnoCode kErrnoCodes[] = {
    {ENOENT, 2},          // no such file
    {ENOTDIR, 3},         // a part of the path is a file, not a folder
    {EMFILE, 4},          // the process's open files
    {ENFILE, 4},          // the system's open files
    {EACCES, 5},          // no right to read, write or search
    {EPERM, 5},           // immutable or append-only file
    {EISDIR, 5},          // a folder where a file belongs, reading a folder included
    {EROFS, 5},           // a read-only file system
    {ENOSPC, 112},        // the disk is full
    {EDQUOT, 112},        // the user's quota is full
    {ENAMETOOLONG, 206},  // a name above NAME_MAX or a path above PATH_MAX
};

constexpr std::size_t kChunk = 64 * 1024;

// The decimal digits of an error code. The text-file layer sits below the number text, so it
// cannot call IntToStr; a code is a plain integer whose digits depend on no setting, and the
// tests check that the two agree.
std::string CodeText(int code) {
  const bool negative = code < 0;
  unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(code)
                                  : static_cast<unsigned long long>(code);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + v % 10));
    v /= 10;
  } while (v != 0);
  return negative ? "-" + digits : digits;
}

// The folder part of path: "a/b/c" -> "a/b", "/c" -> "/", "c" -> ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The system cannot name a file whose path holds a NUL: the name would end there and another
// file would be opened.
void CheckPathText(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw EInOutError(3, InOutErrorMessage(3));
}

TWriteCall writeCall = nullptr;

ssize_t CallWrite(int fd, const void* data, std::size_t size) {
  return writeCall ? writeCall(fd, data, size) : ::write(fd, data, size);
}

// "File access denied" for an existing target that a normal write must not replace. Root
// passes access(W_OK) for any file on a writable file system, so the permission bits are looked
// at directly. The file's flags need no look of their own: an immutable file fails access() with
// EPERM, and the rename over an append-only one fails with EPERM, which reads the same and takes
// the new file away with it.
void CheckReplaceable(const std::string& path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) throw InOutErrorFromErrno(EISDIR, path);
  // A device, a named pipe or a socket is no file to save into: the rename would put a plain
  // file in its place ("null" saved in /dev would replace /dev/null).
  if (!S_ISREG(st.st_mode)) throw InOutErrorFromErrno(EACCES, path);
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) throw InOutErrorFromErrno(EACCES, path);
  if (::access(path.c_str(), W_OK) != 0) throw InOutErrorFromErrno(errno, path);
}

}  // namespace

std::string InOutErrorMessage(int code) {
  for (const TCodeMessage& m : kCodeMessages) {
    if (m.code == code) return m.message;
  }
  return "I/O error " + CodeText(code);
}

EInOutError InOutErrorFromErrno(int err, const std::string& path) {
  for (const TErrnoCode& m : kErrnoCodes) {
    if (m.err != err) continue;
    int code = m.code;
    if (err == ENOENT) {
      struct stat st;
      const std::string folder = FolderOf(path);
      if (::stat(folder.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode)
                                           : (errno == ENOENT || errno == ENOTDIR)) {
        code = 3;
      }
    }
    return EInOutError(code, InOutErrorMessage(code));
  }
  return EInOutError(err, "I/O error " + CodeText(err));
}

// ---- TTextReader

TTextReader::TTextReader(const std::string& path) : path_(path) {
  CheckPathText(path);
  // Without O_NONBLOCK a named pipe picked in the file list would wait for a writer forever;
  // for files and folders the flag changes nothing.
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw InOutErrorFromErrno(errno, path);
}

TTextReader TTextReader::FromBytes(std::string bytes) {
  TTextReader reader;
  reader.buffer_ = std::move(bytes);
  return reader;
}

TTextReader::TTextReader(TTextReader&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      buffer_(std::move(other.buffer_)),
      pos_(other.pos_),
      atEnd_(other.atEnd_) {
  other.fd_ = -1;
}

TTextReader::~TTextReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool TTextReader::Fill() {
  if (atEnd_) return false;
  if (fd_ < 0) {
    atEnd_ = true;
    return false;
  }
  buffer_.resize(kChunk);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data(), kChunk);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int err = errno;
    buffer_.clear();
    pos_ = 0;
    throw InOutErrorFromErrno(err, path_);
  }
  buffer_.resize(static_cast<std::size_t>(n));
  pos_ = 0;
  if (n == 0) atEnd_ = true;
  return n > 0;
}

std::string TTextReader::ReadLn(std::size_t maxLength) {
  // One byte past the limit may still be the CR of a CR LF or the closing Ctrl-Z, which are
  // not part of the line; two bytes past it nothing can bring the line back within it.
  const std::size_t cap =
      maxLength < std::numeric_limits<std::size_t>::max() ? maxLength + 1 : maxLength;
  std::string line;
  std::size_t length = 0;  // the line's bytes taken from the file, its CRs included
  char last = 0;           // the last of them
  bool endsAtLf = false;
  for (;;) {
    if (pos_ == buffer_.size() && !Fill()) break;
    const char* begin = buffer_.data() + pos_;
    const std::size_t left = buffer_.size() - pos_;
    const void* lf = std::memchr(begin, '\n', left);
    const std::size_t take =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : left;
    if (take > cap - length) throw ELineTooLong();
    for (std::size_t i = 0; i < take; ++i) {
      if (begin[i] != '\r') line.push_back(begin[i]);
    }
    if (take > 0) last = begin[take - 1];
    length += take;
    pos_ += take;
    if (lf) {
      ++pos_;
      endsAtLf = true;
      break;
    }
  }
  std::size_t textLength = length;
  if (endsAtLf && last == '\r') --textLength;
  // A file that ends without a line end may close with a Ctrl-Z end-of-file mark.
  const bool endMark = !endsAtLf && length > 0 && last == '\x1a';
  if (endMark) {
    --textLength;
    line.pop_back();
  }
  if (textLength > maxLength) throw ELineTooLong();
  return line;
}

void TTextReader::Close() {
  buffer_.clear();
  pos_ = 0;
  atEnd_ = true;
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw InOutErrorFromErrno(errno, path_);
}

// ---- TTextWriter

TTextWriter::TTextWriter(const std::string& path) : target_(path) {
  CheckPathText(path);
  struct stat st;
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) throw InOutErrorFromErrno(errno, path);
  if (exists && S_ISLNK(st.st_mode)) {
    // Replace the file that the link names, not the link itself. A dangling link is
    // replaced by the new file.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
      if (::stat(target_.c_str(), &st) != 0) throw InOutErrorFromErrno(errno, target_);
    } else if (errno == ENOENT) {
      exists = false;
    } else {
      throw InOutErrorFromErrno(errno, path);
    }
  }
  if (exists) CheckReplaceable(target_, st);

  // A short name of our own beside the target, whatever the target's name: a name as long as
  // the system allows must still leave room for the new file.
  const std::string folder = FolderOf(target_);
  const std::string prefix =
      (target_.find('/') == std::string::npos ? std::string() : folder + "/") + ".save-";
  std::random_device entropy;
  std::mt19937_64 random((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy() ^
                         static_cast<std::uint64_t>(::getpid()));
  for (int attempt = 0; fd_ < 0; ++attempt) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string candidate = prefix;
    std::uint64_t bits = random();
    for (int i = 0; i < 16; ++i, bits >>= 4) candidate.push_back(kHex[bits & 15]);
    candidate += ".tmp";
    // 0666 lets the umask and the folder's default rights act, as for any new file.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      tempPath_ = std::move(candidate);
    } else if (errno == EINTR || (errno == EEXIST && attempt < 100)) {
      continue;
    } else {
      throw InOutErrorFromErrno(errno, target_);
    }
  }
  if (exists) {
    // Saving over a file keeps its owner and rights. Only root may give the file away; for
    // anyone else the new file stays theirs, as the rename makes it anyway.
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
      // Not permitted: the new file keeps our owner.
    }
    if (::fchmod(fd_, st.st_mode & 07777) != 0) {
      const int err = errno;
      Discard();
      throw InOutErrorFromErrno(err, target_);
    }
  }
}

TTextWriter::~TTextWriter() { Discard(); }

void TTextWriter::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
  buffer_.clear();
}

void TTextWriter::Write(std::string_view text) {
  if (fd_ < 0) throw std::logic_error("TTextWriter: write after Close or a failure");
  buffer_.append(text);
  if (buffer_.size() >= kChunk) Flush();
}

void TTextWriter::WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void TTextWriter::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = CallWrite(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing without an error has found no room.
      const int err = n < 0 ? errno : ENOSPC;
      const std::string target = target_;
      Discard();
      throw InOutErrorFromErrno(err, target);
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void TTextWriter::Close() {
  if (fd_ < 0) throw std::logic_error("TTextWriter: Close after Close or a failure");
  Flush();
  const std::string target = target_;
  auto fail = [&](int err) {
    Discard();
    throw InOutErrorFromErrno(err, target);
  };
  // The data must be on the disk before the name points at it, or a crash right after the
  // rename could leave an empty file in place of the old one.
  if (::fsync(fd_) != 0) fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail(errno);
  // The target may have changed while we wrote; a folder or a read-only file that appeared
  // there is refused as at the start.
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0) {
    try {
      CheckReplaceable(target_, st);
    } catch (...) {
      Discard();
      throw;
    }
  }
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) fail(errno);
  tempPath_.clear();
  // Makes the rename itself durable; a file system that cannot sync a folder loses nothing
  // that the user can act on, so a failure here is not reported.
  const std::string folder = FolderOf(target_);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void SetWriteCallForTesting(TWriteCall call) { writeCall = call; }
