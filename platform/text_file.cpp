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
#include <string_view>
#include <utility>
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

// How the C library's errors map to those codes: onto the listed codes where one means the
// same, onto the Windows system error code of the same meaning where there is one (1117,
// 1921, ...), and every other errno e onto kUnlistedErrnoBase + e, so that no system
// number reads as one of the listed codes (EIO is 5, which means "File access denied").
// ENOENT is 3 instead of 2 when the folder that should hold the file does not exist (see
// InOutErrorFromErrno). text_file.h shows the table.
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
    {EPERM, 5},           // immutable or append-only file, another's file in a sticky folder
    {EISDIR, 5},          // a folder where a file belongs, reading a folder included
    {EROFS, 5},           // a read-only file system
    {ENXIO, 5},           // a socket or a device without its driver: no file to read or write
    {ENODEV, 5},          // the same for a device
    {ENOMEM, 8},          // not enough memory
    {EWOULDBLOCK, 32},    // another program holds a lease on the file
    {ETXTBSY, 32},        // a file that a running program uses
    {ENOTSUP, 50},        // the file system cannot do what was asked
    {ENOSYS, 50},         // the same, for a call it does not have
    {ENOTCONN, 64},       // a file system whose server has gone (a FUSE mount, a share)
    {ESTALE, 64},         // a network file that the server no longer knows
    {EHOSTDOWN, 64},      // a share's server is down
    {ETIMEDOUT, 64},      // a share's server does not answer
    {EEXIST, 80},         // every temporary name taken
    {ENOSPC, 112},        // the disk is full
    {EDQUOT, 112},        // the user's quota is full
    {EINVAL, 123},        // a name that the file system refuses ("?" or "*" on vfat)
    {EILSEQ, 123},        // a name that is no text in the file system's character set
    {EBUSY, 170},         // a mount point or a file that the system holds
    {ENAMETOOLONG, 206},  // a name above NAME_MAX or a path above PATH_MAX
    {EFBIG, 223},         // a file larger than the file system allows
    {EIO, 1117},          // the device failed to read or write
    {ELOOP, 1921},        // links that lead round in a circle, or more than 40 of them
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
  const int code = kUnlistedErrnoBase + err;
  return EInOutError(code, InOutErrorMessage(code));
}

// ---- TTextReader

TTextReader::TTextReader(const std::string& path) : path_(path) {
  CheckPathText(path);
  // Looks before it opens: an O_PATH descriptor opens nothing, so a device is never opened
  // (a tape would rewind, a terminal become ours) and a named pipe never waits for a writer.
  int probe;
  do {
    probe = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  } while (probe < 0 && errno == EINTR);
  if (probe < 0) throw InOutErrorFromErrno(errno, path);
  struct stat looked;
  if (::fstat(probe, &looked) != 0) {
    const int err = errno;
    ::close(probe);
    throw InOutErrorFromErrno(err, path);
  }
  // A folder, a named pipe, a socket or a device is no data file.
  if (!S_ISREG(looked.st_mode)) {
    ::close(probe);
    throw InOutErrorFromErrno(S_ISDIR(looked.st_mode) ? EISDIR : EACCES, path);
  }
  // The file looked at is the file opened: through /proc the descriptor itself is opened
  // again. Without /proc the path is opened once more, and what it names now is looked at.
  // O_NONBLOCK: a file that another program holds a lease on fails at once instead of
  // waiting for the lease to break.
  const bool viaProc = ::access("/proc/self/fd", X_OK) == 0;
  const std::string self = "/proc/self/fd/" + CodeText(probe);
  do {
    fd_ =
        ::open(viaProc ? self.c_str() : path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  const int err = errno;
  ::close(probe);
  if (fd_ < 0) throw InOutErrorFromErrno(err, path);
  struct stat opened;
  if (::fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw InOutErrorFromErrno(EACCES, path);
  }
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

// A descriptor closed when it goes out of scope, unless released.
class TFd {
 public:
  explicit TFd(int fd = -1) : fd_(fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() { Reset(); }
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// A temporary's name is ".save-" + 8 random hex digits + "-" + 8 check digits + ".tmp" (27
// characters, so that a target's name as long as the system allows still leaves room); the
// check digits are a hash of the random ones, so that a file of the user's own is not taken for
// one by its name's shape alone. FNV-1a: the same in every run and on every machine.
std::string CheckDigits(std::string_view random) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : std::string_view("Determinanti temporary ")) hash = (hash ^ c) * 16777619u;
  for (unsigned char c : random) hash = (hash ^ c) * 16777619u;
  return Hex8(hash);
}

bool IsTemporaryName(std::string_view entry) {
  static constexpr std::string_view kStart = ".save-", kEnd = ".tmp";
  if (entry.size() != kStart.size() + 17 + kEnd.size() ||
      entry.substr(0, kStart.size()) != kStart ||
      entry.substr(entry.size() - kEnd.size()) != kEnd || entry[kStart.size() + 8] != '-') {
    return false;
  }
  const std::string_view random = entry.substr(kStart.size(), 8);
  for (char c : random) {
    if (!std::strchr(kHex, c) || c == '\0') return false;
  }
  return entry.substr(kStart.size() + 9, 8) == CheckDigits(random);
}

std::string RandomTemporaryName() {
  static std::mt19937 random = [] {
    std::random_device entropy;
    return std::mt19937(entropy() ^ static_cast<std::uint32_t>(::getpid()));
  }();
  const std::string digits = Hex8(static_cast<std::uint32_t>(random()));
  return ".save-" + digits + "-" + CheckDigits(digits) + ".tmp";
}

// The mark that a save sets on its temporary where the file system keeps extended attributes.
// A sweep takes only a file with the mark, so that a file of the user's own that happens to
// bear such a name stays. Removed once the temporary has become the saved file.
constexpr char kMarkName[] = "user.determinanti.temporary";
constexpr char kMarkValue[] = "1";

// A folder in which everyone may create files and only a file's owner may remove one (/tmp).
bool SharedSticky(const struct stat& folder) {
  return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

// Whether a file or a link owned by owner in such a folder is the saving user's to use: it is
// when it is theirs or the folder owner's, as the system's own rule for links and files in
// such folders has it. Anything another user planted there is refused.
void CheckPlantedBy(uid_t owner, int folder, const std::string& path) {
  struct stat fs;
  if (::fstat(folder, &fs) != 0) throw InOutErrorFromErrno(errno, path);
  if (SharedSticky(fs) && owner != ::geteuid() && owner != fs.st_uid) {
    throw InOutErrorFromErrno(EACCES, path);
  }
}

// Resolves the path of a save by itself, one name at a time from a folder that it holds open,
// so that every symbolic link met on the way (in the folders of the path, and the target
// itself) is looked at in the folder that holds it, whatever the system's own settings.
class TResolver {
 public:
  explicit TResolver(const std::string& path) : path_(path) {}

  // The folder that text names, relative to base: an O_PATH descriptor for the caller.
  int Folder(int base, const std::string& text) {
    TFd dir(::openat(base, !text.empty() && text[0] == '/' ? "/" : ".",
                     O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) throw InOutErrorFromErrno(errno, path_);
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('/', at);
      if (end == std::string::npos) end = text.size();
      const std::string part = text.substr(at, end - at);
      at = end + 1;
      if (part.empty() || part == ".") continue;
      TFd next;
      struct stat st;
      if (part == "..") {
        next.Reset(::openat(dir.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      } else if (::fstatat(dir.Get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // A folder of the path that does not exist.
        throw InOutErrorFromErrno(errno == ENOENT ? ENOTDIR : errno, path_);
      } else if (S_ISLNK(st.st_mode)) {
        next.Reset(Folder(dir.Get(), Link(dir.Get(), part, st)));
      } else if (S_ISDIR(st.st_mode)) {
        next.Reset(
            ::openat(dir.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      } else {
        throw InOutErrorFromErrno(ENOTDIR, path_);
      }
      if (next.Get() < 0) throw InOutErrorFromErrno(errno, path_);
      dir.Reset(next.Release());
    }
    return dir.Release();
  }

  // The text of the link name in folder, once the link may be followed.
  std::string Link(int folder, const std::string& name, const struct stat& st) {
    // The system's limit: more links on one path are taken for a circle.
    if (++hops_ > 40) throw InOutErrorFromErrno(ELOOP, path_);
    CheckPlantedBy(st.st_uid, folder, path_);
    std::string to(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(folder, name.c_str(), to.data(), to.size());
    if (n < 0) throw InOutErrorFromErrno(errno, path_);
    if (static_cast<std::size_t>(n) >= to.size()) throw InOutErrorFromErrno(ENAMETOOLONG, path_);
    to.resize(static_cast<std::size_t>(n));
    return to;
  }

 private:
  const std::string& path_;
  int hops_ = 0;
};

// "File access denied" for an existing target that a normal write must not replace. Root
// passes access(W_OK) for any file on a writable file system, so the permission bits are looked
// at directly. The file's flags need no look of their own: an immutable file fails access() with
// EPERM, and the rename over an append-only one fails with EPERM, which reads the same and takes
// the new file away with it.
void CheckReplaceable(int folder, const std::string& name, const struct stat& st,
                      const std::string& path) {
  if (S_ISDIR(st.st_mode)) throw InOutErrorFromErrno(EISDIR, path);
  // A device, a named pipe or a socket is no file to save into: the rename would put a plain
  // file in its place ("null" saved in /dev would replace /dev/null).
  if (!S_ISREG(st.st_mode)) throw InOutErrorFromErrno(EACCES, path);
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) throw InOutErrorFromErrno(EACCES, path);
  // Root saving over a file that another user put in /tmp would hand root's data to that
  // user, in that user's mode.
  CheckPlantedBy(st.st_uid, folder, path);
  if (::faccessat(folder, name.c_str(), W_OK, 0) != 0) throw InOutErrorFromErrno(errno, path);
}

// Gives the new file what the replaced one had, before a byte is written: owner and group
// where we may set them, the extended attributes (the ACL among them) that we may read and
// set, and the permission bits. What cannot be kept is narrowed, never widened. from names the
// replaced file without following a link.
void CopyAttributes(int fd, const std::string& from, const struct stat& st) {
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
    // Only root may give a file away; a member of the old file's group may still keep that.
    // Whether it did is read back below.
    [[maybe_unused]] const int groupSet = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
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
      // A save killed right after its rename leaves the mark on the saved file.
      if (std::strcmp(name, kMarkName) == 0) continue;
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

// Whether the open file fd, named like a temporary, is one that a save made: it bears the
// mark, or its file system keeps no extended attributes (then the name with its check digits
// is the mark), or it is still empty, as a save killed before it could set the mark leaves it.
bool MadeBySave(int fd, const struct stat& st) {
  char value[sizeof kMarkValue];
  const ssize_t n = ::fgetxattr(fd, kMarkName, value, sizeof value);
  if (n >= 0) {
    return static_cast<std::size_t>(n) == sizeof kMarkValue - 1 &&
           std::memcmp(value, kMarkValue, sizeof kMarkValue - 1) == 0;
  }
  if (errno == ENOTSUP) return true;
  return errno == ENODATA && st.st_size == 0;
}

// Removes the temporaries that saves killed part-way left in folder, whatever file they were
// to replace: regular files named like a temporary, owned by the saving user and made by a
// save (MadeBySave). One that a save is still writing is locked and stays; everything else
// stays too, and whatever fails here costs the save nothing.
void SweepStaleTemporaries(int folder) {
  const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return;
  }
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsTemporaryName(entry->d_name)) found.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  const uid_t self = ::geteuid();
  for (const std::string& candidate : found) {
    // Looked at before it is opened: another user's file is not even opened.
    struct stat named;
    if (::fstatat(folder, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || named.st_uid != self) {
      continue;
    }
    // A temporary has the owner's rights of its target, which may be write only.
    TFd fd(::openat(folder, candidate.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
      fd.Reset(::openat(folder, candidate.c_str(),
                        O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }
    struct stat opened, still;
    if (fd.Get() >= 0 && ::fstat(fd.Get(), &opened) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino && MadeBySave(fd.Get(), opened) &&
        ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, candidate.c_str(), &still, AT_SYMLINK_NOFOLLOW) == 0 &&
        still.st_dev == opened.st_dev && still.st_ino == opened.st_ino) {
      ::unlinkat(folder, candidate.c_str(), 0);
    }
  }
}

}  // namespace

TTextWriter::TTextWriter(const std::string& path) {
  CheckPathText(path);
  if (path.size() >= PATH_MAX) throw InOutErrorFromErrno(ENAMETOOLONG, path);
  // The file that path names once every link is followed, whether it exists or not: a link
  // whose target does not exist yet stands for the file that it names.
  TResolver resolver(path);
  TFd base;
  std::string rest = path;
  struct stat st;
  bool exists = false;
  target_ = path;
  for (;;) {
    TFd folder(resolver.Folder(base.Get() >= 0 ? base.Get() : AT_FDCWD, FolderOf(rest)));
    name_ = NameOf(rest);
    // "folder/", "folder/." and "folder/..": the folder itself.
    if (name_.empty() || name_ == "." || name_ == "..") throw InOutErrorFromErrno(EISDIR, path);
    exists = ::fstatat(folder.Get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) throw InOutErrorFromErrno(errno, path);
    if (!exists || !S_ISLNK(st.st_mode)) {
      folder_ = folder.Release();
      break;
    }
    rest = resolver.Link(folder.Get(), name_, st);
    // The followed file's path as text, for the messages and where /proc is missing.
    const std::size_t slash = target_.rfind('/');
    target_ = (!rest.empty() && rest[0] == '/') || slash == std::string::npos
                  ? rest
                  : target_.substr(0, slash + 1) + rest;
    base.Reset(folder.Release());
  }
  base.Reset();

  // The new file starts with no more than the owner's rights of the file it replaces, so no
  // other user can open it before it has the old file's rights.
  const mode_t createMode = exists ? (st.st_mode & S_IRWXU) : 0666;
  const bool haveProc = ::access("/proc/self/fd", X_OK) == 0;
  // From here on the writer holds folder_, which no destructor closes while the constructor
  // has not returned: every failure goes through Discard.
  try {
    if (exists) CheckReplaceable(folder_, name_, st, target_);
    if (unnamedTemporaries && haveProc) {
      do {
        fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
      } while (fd_ < 0 && errno == EINTR);
      // Without O_TMPFILE on this file system, the named temporary below.
      if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        throw InOutErrorFromErrno(errno, target_);
      }
    }
    for (int attempt = 0; fd_ < 0; ++attempt) {
      std::string candidate = RandomTemporaryName();
      const int fd = ::openat(folder_, candidate.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
      if (fd >= 0) {
        // Locked before a sweep by another save in this folder can take it: a sweep that got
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
    // Marks the temporary as in use for a sweep run by another save in this folder.
    if (tempName_.empty()) (void)::flock(fd_, LOCK_EX | LOCK_NB);
    // Where the file system keeps no extended attributes the name is the only mark.
    (void)::fsetxattr(fd_, kMarkName, kMarkValue, sizeof kMarkValue - 1, 0);
    if (exists) {
      CopyAttributes(fd_, haveProc ? "/proc/self/fd/" + CodeText(folder_) + "/" + name_ : target_,
                     st);
    }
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
  for (int attempt = 0;; ++attempt) {
    std::string candidate = RandomTemporaryName();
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
    // The target may have changed while we wrote; a folder, a read-only file, a link or
    // another user's file planted there is refused as at the start.
    struct stat st;
    if (::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      CheckReplaceable(folder_, name_, st, target_);
    }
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
  // Taken off only now: a kill before it leaves the mark on the saved file, where it does no
  // harm and the next save of the file drops it, and never a temporary without it.
  (void)::fremovexattr(fd_, kMarkName);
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
  SweepStaleTemporaries(folder_);
  Discard();
}

void SetUnnamedTemporariesForTesting(bool allowed) { unnamedTemporaries = allowed; }

void SetWriteCallForTesting(TWriteCall call) { writeCall = call; }
