// Reading a folder on threads of its own, so that a slow or hung file system never holds up
// the caller, and an item that does not answer never holds up the others.
//
// The read goes in two passes. The first hands over, as the folder's entries come, every item
// whose kind the folder itself tells (a folder, a regular file). The second learns the kind of
// the others (links, and items of a file system that tells no kinds) one by one on a thread of
// its own; an item that does not answer within the read's patience (a link into a hung mount,
// whose look-up blocks for the mount's timeout or for ever) is handed over as Unanswered and
// left behind with its thread, and the pass goes on with the next item on a fresh thread.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class TItemKind : unsigned char {
  Folder,
  File,
  // A link, or an item of a file system that tells no kinds, whose target did not answer in
  // time: known by its name only.
  Unanswered,
};

struct TFolderItem {
  std::string name;  // as the file system holds it
  TItemKind kind = TItemKind::File;
};

// One delivery of a read: the items found since the last one.
struct TFolderBatch {
  std::vector<TFolderItem> items;
  // The read is over and nothing follows (set on the last batch only).
  bool last = false;
  // With last: the folder could not be opened; error is the errno of the attempt.
  bool failed = false;
  int error = 0;
};

// The call that learns a link's or an unknown item's kind: fstatat(dirFd, name, st, 0), which
// follows links. Returns 0 or -1 with errno set. Tests put a slow one in its place.
using TStatAt = std::function<int(int dirFd, const char* name, struct stat* st)>;

struct TFolderReadOptions {
  // Folders only: regular files are not handed over, and links to them neither.
  bool foldersOnly = false;
  // How long one item may take to tell its kind before it is handed over as Unanswered.
  std::chrono::milliseconds patience{250};
  // A batch goes out once it holds batchSize items, or once batchDelay has passed since the
  // last one went out, whichever comes first; a folder read within batchDelay comes in one.
  std::size_t batchSize = 4096;
  std::chrono::milliseconds batchDelay{50};
  // Empty: fstatat.
  TStatAt statAt;
};

// One read of one folder. Which items come: hidden ones (names starting with ".") never; a
// folder and a regular file as such; a link as what it names; a dangling link, a link loop,
// a device, a pipe and a socket not at all; an item whose kind did not come within the
// patience as Unanswered. Each item comes once, in no particular order.
class TFolderRead {
 public:
  // Called on the read's own thread with each batch, the last one with last set; calls never
  // overlap. A call may be under way when Cancel returns (Cancel never waits for it): what it
  // hands the batch to must stay safe to reach until it checks that it is still wanted.
  using TSink = std::function<void(TFolderBatch&&)>;

  // Starts reading the folder at path at once.
  TFolderRead(std::string path, TFolderReadOptions options, TSink sink);
  // Cancels.
  ~TFolderRead();
  TFolderRead(const TFolderRead&) = delete;
  TFolderRead& operator=(const TFolderRead&) = delete;

  // Ends the read: once this returns, no new call of the sink begins, and the read's own
  // share of it is let go.
  // Never waits for the file system: a thread blocked in it is left to end on its own, and
  // then ends without touching anything of the caller's.
  void Cancel();

  struct TState;

 private:
  std::shared_ptr<TState> state_;
};

// How many threads are blocked in the file system, left behind by reads (cancelled, or on an
// Unanswered item). Past a bound no more are started: the items left then come as Unanswered.
int AbandonedFolderThreads();
constexpr int kMaxAbandonedFolderThreads = 32;

// Whether path names a folder (following links), asked on a thread of its own: nothing when
// the answer did not come within patience.
std::optional<bool> IsFolderWithin(const std::string& path, std::chrono::milliseconds patience);

// Renames the item from in folder to the name to. A name that holds a separator or is empty,
// and a name that another item already has, are refused, as the file system would otherwise
// move the item or replace the other one. False when refused or when the rename fails.
bool RenameItem(const std::string& folder, const std::string& from, const std::string& to);
