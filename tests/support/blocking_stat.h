// A folder reader's look-up that blocks on the names it is told to, until released, as a link
// into a hung mount does; the others go through. It counts the look-ups it was asked for.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/folder_reader.h"

struct TBlockingStat {
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;
  std::vector<std::string> blocked;
  int calls = 0;

  static TStatAt For(const std::shared_ptr<TBlockingStat>& self) {
    return [self](int dirFd, const char* name, struct stat* st) {
      std::unique_lock lock(self->mutex);
      ++self->calls;
      if (std::find(self->blocked.begin(), self->blocked.end(), name) != self->blocked.end()) {
        self->released.wait(lock, [&] { return self->open; });
      }
      lock.unlock();
      return ::fstatat(dirFd, name, st, 0);
    };
  }
  void Release() {
    std::lock_guard lock(mutex);
    open = true;
    released.notify_all();
  }
};
