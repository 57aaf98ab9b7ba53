#include "platform/folder_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/path_text.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> abandonedThreads{0};

int DefaultStatAt(int dirFd, const char* name, struct stat* st) {
  return ::fstatat(dirFd, name, st, 0);
}

bool IsHidden(const char* name) { return name[0] == '.' || name[0] == '\0'; }

// The kind that a followed link or an unknown item has, or nothing for what is neither a
// folder nor a regular file (and for what could not be looked at: a dangling link, a loop).
std::optional<TItemKind> KindOf(int result, const struct stat& st) {
  if (result != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return TItemKind::Folder;
  if (S_ISREG(st.st_mode)) return TItemKind::File;
  return std::nullopt;
}

// One thread learning the kinds of names[begin..] in turn. It is shared between that thread
// and the read, so that a read that leaves it behind blocked in the file system leaves it
// everything it still needs, and the thread never touches the read again.
struct TResolveJob {
  std::mutex mutex;
  std::condition_variable changed;
  std::shared_ptr<const std::vector<std::string>> names;
  TStatAt statAt;
  int dirFd = -1;        // its own copy, closed by the thread
  std::size_t next = 0;  // the item being looked at, or the next one
  std::vector<std::pair<std::size_t, std::optional<TItemKind>>> found;
  bool inCall = false;
  bool abandoned = false;
  bool countedAbandoned = false;
  bool finished = false;
};

void ResolveMain(const std::shared_ptr<TResolveJob>& job) {
  std::unique_lock lock(job->mutex);
  while (!job->abandoned && job->next < job->names->size()) {
    const std::size_t at = job->next;
    job->inCall = true;
    lock.unlock();
    struct stat st;
    const int result = job->statAt(job->dirFd, (*job->names)[at].c_str(), &st);
    lock.lock();
    job->inCall = false;
    if (job->countedAbandoned) {
      job->countedAbandoned = false;
      abandonedThreads.fetch_sub(1);
    }
    if (job->abandoned) break;
    job->found.emplace_back(at, KindOf(result, st));
    job->next = at + 1;
    job->changed.notify_all();
  }
  ::close(job->dirFd);
  job->finished = true;
  job->changed.notify_all();
}

}  // namespace

struct TFolderRead::TState {
  std::atomic<bool> cancelled{false};
  std::mutex sinkMutex;
  std::shared_ptr<TSink> sink;

  // Hands over a batch unless the read was cancelled meanwhile. The call runs on a share of
  // the sink, so that Cancel need not wait for it.
  void Deliver(TFolderBatch&& batch) {
    std::shared_ptr<TSink> to;
    {
      std::lock_guard lock(sinkMutex);
      if (cancelled) return;
      to = sink;
    }
    if (to) (*to)(std::move(batch));
  }
};

namespace {

// Gathers items and hands them over in batches.
class TBatcher {
 public:
  TBatcher(TFolderRead::TState& state, const TFolderReadOptions& options)
      : state_(state), options_(options) {}

  void Add(std::string name, TItemKind kind) {
    if (kind == TItemKind::File && options_.foldersOnly) return;
    if (batch_.items.empty()) since_ = Clock::now();
    batch_.items.push_back({std::move(name), kind});
    if (batch_.items.size() >= options_.batchSize) Flush();
  }
  // Hands over what is gathered once its first item has waited the batch delay.
  void Tick() {
    if (!batch_.items.empty() && Clock::now() - since_ >= options_.batchDelay) Flush();
  }
  // When Tick will next hand over something (an hour away while nothing waits).
  Clock::time_point Due() const {
    return batch_.items.empty() ? Clock::now() + std::chrono::hours(1)
                                : since_ + options_.batchDelay;
  }
  void Flush() {
    if (batch_.items.empty()) return;
    state_.Deliver(std::exchange(batch_, {}));
  }
  void Finish(bool failed, int error) {
    batch_.last = true;
    batch_.failed = failed;
    batch_.error = error;
    state_.Deliver(std::exchange(batch_, {}));
  }

 private:
  TFolderRead::TState& state_;
  const TFolderReadOptions& options_;
  TFolderBatch batch_;
  Clock::time_point since_;
};

// The second pass: the kinds of names, each looked at on a resolving thread while this one
// watches; an item that takes longer than the patience is handed over as Unanswered and its
// thread left behind, and a fresh thread takes the items after it.
void Resolve(const std::shared_ptr<TFolderRead::TState>& state, int dirFd,
             std::vector<std::string> unresolved, const TFolderReadOptions& options,
             TBatcher& batcher) {
  const auto names = std::make_shared<const std::vector<std::string>>(std::move(unresolved));
  std::size_t begin = 0;
  while (begin < names->size() && !state->cancelled) {
    auto job = std::make_shared<TResolveJob>();
    if (abandonedThreads.load() < kMaxAbandonedFolderThreads) {
      job->dirFd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    }
    if (job->dirFd < 0) break;  // too many left behind, or no descriptor: the rest unanswered
    job->names = names;
    job->statAt = options.statAt ? options.statAt : TStatAt(DefaultStatAt);
    job->next = begin;
    try {
      std::thread(ResolveMain, job).detach();
    } catch (const std::system_error&) {
      ::close(job->dirFd);
      break;
    }
    std::unique_lock lock(job->mutex);
    std::size_t lastNext = job->next;
    Clock::time_point lastProgress = Clock::now();
    for (;;) {
      const Clock::time_point wake = std::min(lastProgress + options.patience, batcher.Due());
      job->changed.wait_until(
          lock, wake, [&] { return job->finished || !job->found.empty() || state->cancelled; });
      auto found = std::move(job->found);
      job->found.clear();
      const bool finished = job->finished;
      const std::size_t next = job->next;
      if (next != lastNext) {
        lastNext = next;
        lastProgress = Clock::now();
      }
      const bool stuck = !finished && Clock::now() - lastProgress >= options.patience;
      if (stuck || (state->cancelled && !finished)) {
        job->abandoned = true;
        if (job->inCall) {
          job->countedAbandoned = true;
          abandonedThreads.fetch_add(1);
        }
      }
      lock.unlock();
      for (auto& [at, kind] : found) {
        if (kind) batcher.Add((*names)[at], *kind);
      }
      batcher.Tick();
      if (finished || state->cancelled) {
        begin = names->size();
        break;
      }
      if (stuck) {
        batcher.Add((*names)[next], TItemKind::Unanswered);
        begin = next + 1;
        break;
      }
      lock.lock();
    }
  }
  if (state->cancelled) return;
  for (std::size_t at = begin; at < names->size(); ++at) {
    batcher.Add((*names)[at], TItemKind::Unanswered);
  }
}

void ReadMain(const std::shared_ptr<TFolderRead::TState>& state, const std::string& path,
              const TFolderReadOptions& options) {
  TBatcher batcher(*state, options);
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) {
    batcher.Finish(true, errno);
    return;
  }
  std::vector<std::string> unresolved;
  while (!state->cancelled) {
    const dirent* item = ::readdir(folder);
    if (item == nullptr) break;
    if (IsHidden(item->d_name)) continue;
    switch (item->d_type) {
      case DT_DIR:
        batcher.Add(item->d_name, TItemKind::Folder);
        break;
      case DT_REG:
        batcher.Add(item->d_name, TItemKind::File);
        break;
      case DT_LNK:
      case DT_UNKNOWN:
        unresolved.emplace_back(item->d_name);
        break;
      default:  // devices, pipes, sockets
        break;
    }
    batcher.Tick();
  }
  // What the folder told goes out before the look-ups begin.
  batcher.Flush();
  if (!state->cancelled) Resolve(state, ::dirfd(folder), std::move(unresolved), options, batcher);
  ::closedir(folder);
  if (!state->cancelled) batcher.Finish(false, 0);
}

}  // namespace

TFolderRead::TFolderRead(std::string path, TFolderReadOptions options, TSink sink)
    : state_(std::make_shared<TState>()) {
  state_->sink = std::make_shared<TSink>(std::move(sink));
  // The thread owns a share of the state, so a read blocked in opendir or readdir outlives
  // this object harmlessly.
  std::thread([state = state_, path = std::move(path), options = std::move(options)] {
    ReadMain(state, path, options);
  }).detach();
}

TFolderRead::~TFolderRead() { Cancel(); }

void TFolderRead::Cancel() {
  state_->cancelled = true;
  std::shared_ptr<TSink> last;
  {
    std::lock_guard lock(state_->sinkMutex);
    last = std::move(state_->sink);
  }
  // A call under way holds a share of its own; this one goes here, outside the lock.
}

int AbandonedFolderThreads() { return abandonedThreads.load(); }

std::optional<bool> IsFolderWithin(const std::string& path, std::chrono::milliseconds patience) {
  struct TProbe {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<bool> answer;
    bool abandoned = false;
  };
  if (abandonedThreads.load() >= kMaxAbandonedFolderThreads) return std::nullopt;
  const auto probe = std::make_shared<TProbe>();
  try {
    std::thread([probe, path] {
      struct stat st;
      const bool isFolder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      std::lock_guard lock(probe->mutex);
      probe->answer = isFolder;
      if (probe->abandoned) abandonedThreads.fetch_sub(1);
      probe->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  std::unique_lock lock(probe->mutex);
  if (probe->done.wait_for(lock, patience, [&] { return probe->answer.has_value(); })) {
    return probe->answer;
  }
  probe->abandoned = true;
  abandonedThreads.fetch_add(1);
  return std::nullopt;
}

bool RenameItem(const std::string& folder, const std::string& from, const std::string& to) {
  if (to.empty() || to == "." || to == ".." || to.find('/') != std::string::npos ||
      to.find('\0') != std::string::npos) {
    return false;
  }
  struct stat st;
  const std::string target = ChildPath(folder, to);
  if (::lstat(target.c_str(), &st) == 0) return false;
  return ::rename(ChildPath(folder, from).c_str(), target.c_str()) == 0;
}
