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

// The error for a C library call on path that failed with errno err. A missing file is 2, a
// missing folder on the path 3, too many open files 4, no right or a folder where a file
// belongs 5, a full disk 112, a name or path too long 206. Any other errno e is reported as
// code e with "I/O error <e>" (EIO -> 5, "I/O error 5": errno numbers are not the codes above).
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
  // Opens the file at path. Raises EInOutError. A folder opens, and its first read fails with
  // "File access denied".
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
// them (O_TMPFILE), otherwise one named ".save-<8 hex>-<8 hex>.tmp" (the first 8 a hash of the
// target's name, so that its own save finds it again). Close flushes it to the disk, names it
// and renames it over path in one step, so path is always the whole old or the whole new file.
// If anything fails, or the writer is destroyed without a successful Close, the new file is
// removed and whatever stood at path is untouched. A save that was killed part-way can leave a
// named one behind; the next save of the same target that completes removes it. A temporary
// still being written is locked (flock) and is never taken for a stale one.
//
// A read-only file, a folder, or anything else that is not a plain file (a device, a named
// pipe) at path is refused with "File access denied", for root too: the write permission bits
// are checked, not only access(), and an immutable or append-only file is refused too. A
// replaced file keeps its permission bits, its ACL and extended attributes (those we may read
// and set), and its owner and group where we may set them; where the group cannot be kept its
// rights are dropped rather than handed to another group. The new file never has more rights
// than the replaced one at any moment: it is created with the owner's rights of the target at
// most. A new file gets 0666 less the umask, as any newly created file. A symbolic link at path
// is followed, a dangling one too: the file that it names is replaced or created, and the link
// stays.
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
  // Gives the new file a name in the folder, unless it has one.
  void NameTemporary();

  std::string target_;    // the file replaced or created, links followed
  std::string name_;      // its name in folder_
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
