// Text files for the data and result files, and the I/O error codes and messages through
// which every failed file operation reaches the user.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/exceptions.h"

// The message that an I/O error code selects:
//   2 "File not found", 3 "Invalid filename", 4 "Too many open files", 5 "File access denied",
//   100 "Read beyond end of file", 101 "Disk full", 106 "Invalid numeric input",
//   any other code "I/O error <code>" (112 -> "I/O error 112").
std::string InOutErrorMessage(int code);

// The error for a C library call on path that failed with errno err, as a code of the table
// above where one means the same, else the Windows system error code of that meaning (the
// numbering that the listed codes come from), else kUnlistedErrnoBase + err (so that a system
// number never reads as a listed code: EIO is 5):
//   errno                                      code  message
//   ENOENT                                     2     "File not found"
//   ENOENT (the folder is missing), ENOTDIR    3     "Invalid filename"
//   EMFILE, ENFILE                             4     "Too many open files"
//   EACCES, EPERM, EISDIR, EROFS, ENXIO, ENODEV 5    "File access denied"
//   ENOMEM                                     8     "I/O error 8"
//   EWOULDBLOCK (a lease), ETXTBSY             32    "I/O error 32" (the file is in use)
//   ENOTSUP, ENOSYS                            50    "I/O error 50" (not supported)
//   ENOTCONN, ESTALE, EHOSTDOWN, ETIMEDOUT     64    "I/O error 64" (the share has gone)
//   EEXIST                                     80    "I/O error 80"
//   ENOSPC, EDQUOT                             112   "I/O error 112" (disk full)
//   EINVAL, EILSEQ                             123   "I/O error 123" (a name refused)
//   EBUSY                                      170   "I/O error 170"
//   ENAMETOOLONG                               206   "I/O error 206"
//   EFBIG                                      223   "I/O error 223" (file too large)
//   EIO                                        1117  "I/O error 1117" (device error)
//   ELOOP                                      1921  "I/O error 1921" (links in a circle)
//   any other errno e                          20000 + e  (EOVERFLOW -> "I/O error 20075")
constexpr int kUnlistedErrnoBase = 20000;
EInOutError InOutErrorFromErrno(int err, const std::string& path);

// A line longer than the limit that its reader was given. The reader knows nothing of what
// the lines mean; its caller turns this into a message of its own.
class ELineTooLong : public std::length_error {
 public:
  ELineTooLong() : std::length_error("line too long") {}
};

// Reads a text file line by line:
//   - LF ends a line; a CR directly before it is part of the line end;
//   - any other CR is dropped and the line goes on ("1", CR, "2", LF reads as "12");
//   - the last line needs no line end, and past the end every line reads as empty;
//   - a Ctrl-Z (26) that is the very last byte of the file is the old end-of-file mark and is
//     not part of the text; a Ctrl-Z anywhere else is an ordinary character.
// The file is open from the constructor until Close or destruction.
class TTextReader {
 public:
  // Opens the file at path. Raises EInOutError: a folder, a named pipe, a socket or a device
  // is refused with "File access denied" after a look that opens nothing (no device is ever
  // opened, no pipe waits for a writer).
  explicit TTextReader(const std::string& path);
  // Reads bytes held in memory by the same rules; nothing here can fail.
  static TTextReader FromBytes(std::string bytes);

  TTextReader(TTextReader&& other) noexcept;
  TTextReader& operator=(TTextReader&&) = delete;
  TTextReader(const TTextReader&) = delete;
  TTextReader& operator=(const TTextReader&) = delete;
  ~TTextReader();

  // Before the first ReadLn: skips the file's first bytes when they are exactly prefix, and
  // tells whether it did. Raises EInOutError when the file cannot be read.
  bool SkipAtStart(std::string_view prefix);
  // The next line without its line end. Raises EInOutError when the file cannot be read, and
  // ELineTooLong once the line holds more than maxLength bytes before its line end (dropped CRs
  // count; the CR LF or LF and a closing Ctrl-Z mark do not). The read stops a byte or two past
  // the limit, so an endless line costs no more than maxLength bytes of memory and reading.
  std::string ReadLn(std::size_t maxLength = std::numeric_limits<std::size_t>::max());
  // Closes the file; reading on gives empty lines. Raises EInOutError.
  void Close();

 private:
  TTextReader() = default;
  // Reads the next piece of the file into buffer_; false at the end of the file.
  bool Fill();

  int fd_ = -1;
  std::string path_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool atEnd_ = false;
};

// Writes a text file so that it replaces the file at path only once it is complete.
//
// The bytes go to a new file in the same folder: an unnamed one where the file system has
// them (O_TMPFILE), otherwise one named ".save-<8 hex>-<8 check digits>.tmp" that carries the
// extended attribute user.determinanti.temporary where the file system keeps them. Close
// flushes it to the disk, names it and renames it over path in one step, so path is always the
// whole old or the whole new file. The rename replaces the one name: another hard link to the
// old file keeps the old content. If anything fails, or the writer is destroyed without a
// successful Close, the new file is removed and whatever stood at path is untouched. A save
// that was killed part-way can leave a named one behind; the next save into that folder by the
// same user removes it, whatever file it was for. The sweep takes only regular files with such
// a name (check digits right) that the saving user owns and that bear the attribute, or lie on
// a file system without attributes, or are still empty (killed before the attribute was set).
// A temporary still being written is locked (flock) and is never taken for a stale one.
//
// A read-only file, a folder, or anything else that is not a plain file (a device, a named
// pipe) at path is refused with "File access denied", for root too: the write permission bits
// are checked, not only access(), and an immutable or append-only file is refused too. A
// replaced file keeps its permission bits, its ACL and extended attributes (those we may read
// and set), and its owner and group where we may set them; where the group cannot be kept its
// rights are dropped rather than handed to another group. The new file never has more rights
// than the replaced one at any moment: it is created with the owner's rights of the target at
// most. A new file gets 0666 less the umask, as any newly created file.
//
// Symbolic links are followed, a dangling one too (the file that it names is replaced or
// created, and the link stays), the folders of the path resolved one name at a time by the
// writer itself. In a folder that everyone may write and that has the sticky bit (/tmp), the
// system's rule for such folders holds whatever its settings: a link there is followed only
// when it belongs to the saving user or to the folder's owner, and an existing file there is
// replaced only when it belongs to one of them; anything else is refused with "File access
// denied" and nothing changes. The rule applies to the folder that holds each link met.
class TTextWriter {
 public:
  // Checks the target and creates the new file. Raises EInOutError.
  explicit TTextWriter(const std::string& path);
  TTextWriter(const TTextWriter&) = delete;
  TTextWriter& operator=(const TTextWriter&) = delete;
  ~TTextWriter();

  // The text unchanged. Raises EInOutError.
  void Write(std::string_view text);
  // The text, then CR LF. Raises EInOutError.
  void WriteLn(std::string_view text);
  // Puts the complete file in place of path. Raises EInOutError.
  void Close();

 private:
  void Flush();
  void Discard() noexcept;
  // Gives the new file a temporary's name in the folder, unless it has one.
  void NameTemporary();

  std::string target_;    // the file replaced or created as a path, for messages
  std::string name_;      // its name in folder_, never a link
  int folder_ = -1;       // the folder that holds it (O_PATH)
  int fd_ = -1;           // the new file
  std::string tempName_;  // the new file's name in folder_; empty while it has none
  std::string buffer_;
};

// Whether TTextWriter may use an unnamed new file (tests turn it off to see the named one
// that file systems without O_TMPFILE get). true by default.
void SetUnnamedTemporariesForTesting(bool allowed);

// The call through which TTextWriter hands bytes to the system, ::write unless a test puts
// another in its place to make a write fail part-way. nullptr restores ::write.
using TWriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);
void SetWriteCallForTesting(TWriteCall call);
