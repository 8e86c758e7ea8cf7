// Bounded fan-out over a shared index counter.
#include "platform/parallel_for.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orlesk::platform {
namespace {

// Set while a thread drains indices. A nested parallel_for on that thread then runs inline,
// without taking another place or starting threads.
thread_local bool t_inside_fan_out = false;

}  // namespace

std::size_t hardware_threads() noexcept { return std::max(1u, std::thread::hardware_concurrency()); }

void ThreadBudget::take() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return in_use_ < limit_; });
  ++in_use_;
}

bool ThreadBudget::try_take() {
  std::lock_guard lock(mutex_);
  if (in_use_ >= limit_) return false;
  ++in_use_;
  return true;
}

void ThreadBudget::give_back() {
  {
    std::lock_guard lock(mutex_);
    --in_use_;
  }
  // Notified after unlocking; one freed place wakes one waiter.
  freed_.notify_one();
}

std::size_t ThreadBudget::in_use() {
  std::lock_guard lock(mutex_);
  return in_use_;
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& work, FanOut fan_out) {
  if (count == 0) return;
  if (t_inside_fan_out) {  // this thread already holds its place
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  ThreadBudget* shared = fan_out.shared;
  // The caller's place, given back as soon as the caller has no index left (or throws).
  struct Place {
    ThreadBudget* budget;
    explicit Place(ThreadBudget* b) : budget(b) {
      if (budget) budget->take();
    }
    ~Place() { release(); }
    void release() {
      if (budget) budget->give_back();
      budget = nullptr;
    }
  } place(shared);

  // Each fetch-and-increment hands out one index to exactly one thread; a value at or past count
  // ends that thread's loop.
  std::atomic<std::size_t> next{0};
  std::mutex failure_lock;
  std::exception_ptr failure;
  auto drain = [&] {
    bool was_inside = t_inside_fan_out;
    t_inside_fan_out = true;
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        work(i);
      } catch (...) {
        std::lock_guard lock(failure_lock);
        if (!failure) failure = std::current_exception();
      }
    }
    t_inside_fan_out = was_inside;
  };

  std::vector<std::thread> threads;
  // For example, count 3 with max_threads 8 gives min(3, 8) - 1 = 2 helpers, and max_threads 0
  // gives none.
  const std::size_t extra = std::min(count, std::max<std::size_t>(fan_out.max_threads, 1)) - 1;
  for (std::size_t t = 0; t < extra; ++t) {
    // A helper needs a place of its own. When the budget is full, fewer helpers are started
    // instead of waiting.
    if (shared && !shared->try_take()) break;
    try {
      threads.emplace_back([&] {
        drain();
        if (shared) shared->give_back();
      });
    } catch (const std::system_error&) {
      if (shared) shared->give_back();
      break;  // fewer threads; the caller's own drain still finishes the work
    }
  }
  drain();
  // The caller's place is given back before joining, so other fan-outs can use it while helpers
  // finish their last indices.
  place.release();
  for (auto& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace orlesk::platform
