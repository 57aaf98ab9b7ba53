#include "platform/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/path_text.h"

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

bool TTextReader::SkipAtStart(std::string_view prefix) {
  if (pos_ == buffer_.size() && !Fill()) return false;
  if (buffer_.compare(pos_, prefix.size(), prefix) != 0) return false;
  pos_ += prefix.size();
  return true;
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
    // The text between CRs goes over whole; the CRs are dropped.
    for (const char *piece = begin, *end = begin + take; piece < end;) {
      const void* cr = std::memchr(piece, '\r', static_cast<std::size_t>(end - piece));
      const char* stop = cr ? static_cast<const char*>(cr) : end;
      line.append(piece, stop);
      piece = stop + (cr ? 1 : 0);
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

namespace {

bool unnamedTemporaries = true;

constexpr char kHex[] = "0123456789abcdef";

std::string Hex8(std::uint32_t bits) {
  std::string text;
  for (int i = 0; i < 8; ++i, bits <<= 4) text.push_back(kHex[bits >> 28]);
  return text;
}

// ".save-" + a hash of the target's name + "-" + 8 random hex digits + ".tmp": 27 characters
// whatever the target's name, so that a name as long as the system allows still leaves room.
// FNV-1a: the same name gives the same hash in every run.
std::string TemporaryPrefix(const std::string& name) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return ".save-" + Hex8(hash) + "-";
}

bool IsTemporaryOf(const char* entry, const std::string& prefix) {
  const std::size_t length = std::strlen(entry);
  if (length != prefix.size() + 12 || std::strncmp(entry, prefix.data(), prefix.size()) != 0 ||
      std::strcmp(entry + length - 4, ".tmp") != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < length - 4; ++i) {
    if (!std::strchr(kHex, entry[i])) return false;
  }
  return true;
}

std::string RandomTemporaryName(const std::string& prefix) {
  static std::mt19937 random = [] {
    std::random_device entropy;
    return std::mt19937(entropy() ^ static_cast<std::uint32_t>(::getpid()));
  }();
  return prefix + Hex8(static_cast<std::uint32_t>(random())) + ".tmp";
}

// The file that path names once every symbolic link on its last part is followed, whether it
// exists or not: a link whose target does not exist yet stands for the file that it names.
// Fills st when that file exists.
std::string FollowLinks(const std::string& path, struct stat& st, bool& exists) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    exists = ::lstat(current.c_str(), &st) == 0;
    if (!exists) {
      if (errno == ENOENT) return current;
      throw InOutErrorFromErrno(errno, current);
    }
    if (!S_ISLNK(st.st_mode)) return current;
    std::string to(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), to.data(), to.size());
    if (n < 0) throw InOutErrorFromErrno(errno, current);
    to.resize(static_cast<std::size_t>(n));
    if ((!to.empty() && to.front() == '/') || current.find('/') == std::string::npos) {
      current = to;
    } else {
      current = current.substr(0, current.rfind('/') + 1) + to;
    }
  }
  throw InOutErrorFromErrno(ELOOP, path);
}

// Gives the new file what the replaced one had, before a byte is written: owner and group
// where we may set them, the extended attributes (the ACL among them) that we may read and
// set, and the permission bits. What cannot be kept is narrowed, never widened.
void CopyAttributes(int fd, const std::string& from, const struct stat& st) {
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
    // Only root may give a file away; a member of the old file's group may still keep that.
    (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  }
  struct stat now;
  if (::fstat(fd, &now) != 0) throw InOutErrorFromErrno(errno, from);
  const bool ownerKept = now.st_uid == st.st_uid;
  const bool groupKept = now.st_gid == st.st_gid;
  // Set after the owner: a change of owner clears a file capability.
  static constexpr char kAccessList[] = "system.posix_acl_access";
  bool accessListKept = false;
  const ssize_t listSize = ::llistxattr(from.c_str(), nullptr, 0);
  if (listSize > 0) {
    std::string names(static_cast<std::size_t>(listSize), '\0');
    const ssize_t got = ::llistxattr(from.c_str(), names.data(), names.size());
    for (std::size_t at = 0; got > 0 && at < static_cast<std::size_t>(got);) {
      const char* name = names.c_str() + at;
      at += std::strlen(name) + 1;
      const bool accessList = std::strcmp(name, kAccessList) == 0;
      // The list sets the group's bits at once, and the group may be another one now: the
      // chmod below would take those rights away, but not before another group could open
      // a named temporary.
      if (accessList && !groupKept) continue;
      const ssize_t size = ::lgetxattr(from.c_str(), name, nullptr, 0);
      if (size < 0) continue;
      std::string value(static_cast<std::size_t>(size), '\0');
      const ssize_t read = ::lgetxattr(from.c_str(), name, value.data(), value.size());
      // Attributes we may not read or set (trusted.*, a user.* of an unreadable file, a
      // security label the policy forbids) stay behind with the old file.
      if (read >= 0 &&
          ::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(read), 0) == 0) {
        accessListKept = accessListKept || accessList;
      }
    }
  }
  // A list the new file took from the folder's default would, once the chmod below opens
  // its mask, give the users it names rights that the old file never gave them.
  if (!accessListKept) (void)::fremovexattr(fd, kAccessList);
  mode_t mode = st.st_mode & 07777;
  if (!ownerKept) mode &= ~S_ISUID;
  // The group's rights belong to the group; another group gets none of them.
  if (!groupKept) mode &= ~(S_ISGID | S_IRWXG);
  // Sets the ACL's mask from the group bits, as a chmod of the old file would.
  if (::fchmod(fd, mode) != 0) throw InOutErrorFromErrno(errno, from);
}

// Removes the temporaries that saves of name killed part-way left in folder. One that a save
// is still writing is locked and stays; whatever fails here costs the save nothing.
void SweepStaleTemporaries(int folder, const std::string& name) {
  const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return;
  }
  const std::string prefix = TemporaryPrefix(name);
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsTemporaryOf(entry->d_name, prefix)) found.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& candidate : found) {
    // A temporary has the owner's rights of its target, which may be write only.
    int fd = ::openat(folder, candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      fd = ::openat(folder, candidate.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) continue;
    struct stat opened, named;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      ::unlinkat(folder, candidate.c_str(), 0);
    }
    ::close(fd);
  }
}

}  // namespace

TTextWriter::TTextWriter(const std::string& path) {
  CheckPathText(path);
  struct stat st;
  bool exists = false;
  target_ = FollowLinks(path, st, exists);
  if (exists) CheckReplaceable(target_, st);
  name_ = NameOf(target_);
  // "folder/" that does not exist: no name to create.
  if (name_.empty()) throw InOutErrorFromErrno(ENOENT, target_);

  // Every later step names files relative to the folder, so the temporary's path is never
  // longer than the target's, and a folder renamed meanwhile takes the save with it whole.
  folder_ = ::open(FolderOf(target_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) throw InOutErrorFromErrno(errno, target_);

  // The new file starts with no more than the owner's rights of the file it replaces, so no
  // other user can open it before it has the old file's rights.
  const mode_t createMode = exists ? (st.st_mode & S_IRWXU) : 0666;
  const std::string prefix = TemporaryPrefix(name_);
  try {
    if (unnamedTemporaries && ::access("/proc/self/fd", X_OK) == 0) {
      do {
        fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
      } while (fd_ < 0 && errno == EINTR);
      // Without O_TMPFILE on this file system, the named temporary below.
      if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        throw InOutErrorFromErrno(errno, target_);
      }
    }
    for (int attempt = 0; fd_ < 0; ++attempt) {
      std::string candidate = RandomTemporaryName(prefix);
      const int fd = ::openat(folder_, candidate.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
      if (fd >= 0) {
        // Locked before a sweep by another save of this file can take it: a sweep that got
        // here first holds the lock, or has unlinked the name already; then another name.
        // A file system without locks has no sweep to fear either.
        struct stat opened, named;
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (locked && ::fstat(fd, &opened) == 0 &&
            ::fstatat(folder_, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
          fd_ = fd;
          tempName_ = std::move(candidate);
        } else {
          ::close(fd);
          if (attempt >= 100) throw InOutErrorFromErrno(EEXIST, target_);
        }
      } else if (errno == EINTR || (errno == EEXIST && attempt < 100)) {
        continue;
      } else {
        throw InOutErrorFromErrno(errno, target_);
      }
    }
    // Marks the temporary as in use for a sweep run by another save of the same file.
    if (tempName_.empty()) (void)::flock(fd_, LOCK_EX | LOCK_NB);
    if (exists) CopyAttributes(fd_, target_, st);
  } catch (...) {
    Discard();
    throw;
  }
}

TTextWriter::~TTextWriter() { Discard(); }

void TTextWriter::Discard() noexcept {
  if (!tempName_.empty()) ::unlinkat(folder_, tempName_.c_str(), 0);
  tempName_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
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

void TTextWriter::NameTemporary() {
  if (!tempName_.empty()) return;
  const std::string self = "/proc/self/fd/" + CodeText(fd_);
  const std::string prefix = TemporaryPrefix(name_);
  for (int attempt = 0;; ++attempt) {
    std::string candidate = RandomTemporaryName(prefix);
    if (::linkat(AT_FDCWD, self.c_str(), folder_, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      tempName_ = std::move(candidate);
      return;
    }
    if (errno == EINTR || (errno == EEXIST && attempt < 100)) continue;
    throw InOutErrorFromErrno(errno, target_);
  }
}

void TTextWriter::Close() {
  if (fd_ < 0) throw std::logic_error("TTextWriter: Close after Close or a failure");
  Flush();
  try {
    // The data must be on the disk before the name points at it, or a crash right after the
    // rename could leave an empty file in place of the old one.
    if (::fsync(fd_) != 0) throw InOutErrorFromErrno(errno, target_);
    // The target may have changed while we wrote; a folder or a read-only file that appeared
    // there is refused as at the start.
    struct stat st;
    if (::fstatat(folder_, name_.c_str(), &st, 0) == 0) CheckReplaceable(target_, st);
    // A name has no way to replace another in one step, so an unnamed file gets a
    // temporary name first; a kill between the two steps leaves it for the next save.
    NameTemporary();
    if (::renameat(folder_, tempName_.c_str(), folder_, name_.c_str()) != 0) {
      throw InOutErrorFromErrno(errno, target_);
    }
  } catch (...) {
    Discard();
    throw;
  }
  tempName_.clear();
  // Closed only now, so that the lock lasts while the temporary has a name. The data is on
  // the disk already (fsync), so the close has nothing left to fail on.
  ::close(fd_);
  fd_ = -1;
  // Makes the rename itself durable; a file system that cannot sync a folder loses nothing
  // that the user can act on, so a failure here is not reported.
  const int dir = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  SweepStaleTemporaries(folder_, name_);
  Discard();
}

void SetUnnamedTemporariesForTesting(bool allowed) { unnamedTemporaries = allowed; }

void SetWriteCallForTesting(TWriteCall call) { writeCall = call; }
