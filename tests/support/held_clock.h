// A clock for bounds on how long the calling thread is held up: the time gone by, less the
// time the thread stood ready to run, waiting for a processor. On a busy machine the queue
// delays a thread that works and one that blocks alike; what such a bound is there to catch,
// a thread blocked on a look-up that hangs or a wait longer than it should be, counts in
// full; so does a wait for a lock whose holder stands in the queue. Where the kernel keeps no
// scheduler statistics, it is the plain time gone by.
#pragma once

#include <chrono>
#include <fstream>

class THeldClock {
 public:
  THeldClock() : start_(std::chrono::steady_clock::now()), queuedAtStart_(Queued()) {}

  std::chrono::milliseconds Elapsed() const {
    const std::chrono::nanoseconds queued = Queued() - queuedAtStart_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_ - queued);
  }

 private:
  // The second of the thread's scheduler statistics: nanoseconds spent on a run queue.
  static std::chrono::nanoseconds Queued() {
    std::ifstream in("/proc/thread-self/schedstat");
    long long running = 0;
    long long waiting = 0;
    if (!(in >> running >> waiting)) return {};
    return std::chrono::nanoseconds(waiting);
  }

  std::chrono::steady_clock::time_point start_;
  std::chrono::nanoseconds queuedAtStart_;
};
