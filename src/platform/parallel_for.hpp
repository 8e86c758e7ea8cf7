// A bounded fan-out: one piece of work per index, on a few threads (the caller's among them).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace orlesk::platform {

// The machine's hardware threads (at least 1).
std::size_t hardware_threads() noexcept;

// Threads that several fan-outs running at once share: at most `limit` of them work at any
// time. A fan-out waits for its first thread (its caller's) and takes helpers only while the
// budget has room; a thread gives its place back when it has no index left to take.
class ThreadBudget {
 public:
  explicit ThreadBudget(std::size_t limit) noexcept : limit_(limit < 1 ? 1 : limit) {}
  ThreadBudget(const ThreadBudget&) = delete;
  ThreadBudget& operator=(const ThreadBudget&) = delete;

  // Waits until a place is free and takes it.
  void take();
  // Takes a place when one is free.
  bool try_take();
  void give_back();
  std::size_t in_use();

 private:
  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t in_use_ = 0;  // guarded by mutex_
};

struct FanOut {
  std::size_t max_threads = 1;     // this fan-out's threads, its caller's included (0 counts as 1)
  ThreadBudget* shared = nullptr;  // when set, every thread of the fan-out holds a place in it
};

// Runs work(i) for every i in [0, count) on up to `fan_out.max_threads` threads and returns when
// all are done (with a shared budget, after waiting for a place in it when none is free). Calls
// made from inside `work` run serially on the thread that makes them (which already holds its
// place), so nested fan-outs never multiply the threads. The first exception thrown by `work` is
// rethrown once every thread has finished; the other indices still run.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& work, FanOut fan_out);

}  // namespace orlesk::platform
