// Bounded fan-out over a shared index counter.
#include "infrastructure/discovery/detail/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orlesk::discovery::detail {
namespace {

thread_local bool t_inside_fan_out = false;

std::size_t thread_limit() {
  // Inspection waits on the disk as much as it computes: a few more threads than cores.
  std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(cores * 2, 2, 16);
}

}  // namespace

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count <= 1 || t_inside_fan_out) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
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
  std::size_t extra = std::min(count, thread_limit()) - 1;
  for (std::size_t t = 0; t < extra; ++t) {
    try {
      threads.emplace_back(drain);
    } catch (const std::system_error&) {
      break;  // fewer threads; the caller's own drain still finishes the work
    }
  }
  drain();
  for (auto& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace orlesk::discovery::detail
