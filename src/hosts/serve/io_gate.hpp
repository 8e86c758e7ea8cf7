// The one gate through which other threads hand work to the server's I/O thread, so that
// nothing is posted after the server has shut down (and its I/O context is gone).
#pragma once

#include <functional>
#include <shared_mutex>

namespace orlesk::serve {

class IoGate {
 public:
  // Runs `post` (which hands a handler to the I/O thread) unless the gate is closed; answers
  // whether it ran. Thread-safe, never throws.
  bool guarded_post(const std::function<void()>& post) noexcept {
    std::shared_lock lock(mutex_);
    if (closed_) return false;
    try {
      post();
      return true;
    } catch (...) {
      return false;
    }
  }
  // Once this returns, no further handler reaches the I/O context.
  void close() noexcept {
    std::unique_lock lock(mutex_);
    closed_ = true;
  }

 private:
  std::shared_mutex mutex_;
  bool closed_ = false;
};

}  // namespace orlesk::serve
