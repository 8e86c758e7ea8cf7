// The stop signals reach the callback on a thread of the watcher's own, by name, and go back
// to the system's handling with the watcher.
#include <gtest/gtest.h>

#include <signal.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/stop_signals.hpp"

namespace orlesk::platform {
namespace {

TEST(StopSignals, EachStopSignalReachesTheCallbackByName) {
  std::mutex mutex;
  std::vector<std::string> seen;
  std::vector<std::thread::id> threads;
  {
    auto watcher = StopSignals::watch([&](std::string_view what) {
      std::lock_guard lock(mutex);
      seen.emplace_back(what);
      threads.push_back(std::this_thread::get_id());
    });
    ASSERT_TRUE(watcher) << watcher.error().message;
    EXPECT_FALSE(StopSignals::watch([](std::string_view) {}));  // one watcher per process
    // The handler runs before raise() returns; the callbacks follow on the watcher's thread.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ASSERT_EQ(::raise(signal), 0);
  }
  // The watcher's end waits for every signal it had taken.
  EXPECT_EQ(seen, (std::vector<std::string>{"SIGTERM", "SIGINT", "SIGHUP"}));
  for (auto id : threads) EXPECT_NE(id, std::this_thread::get_id());
  struct sigaction current = {};
  ::sigaction(SIGTERM, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
  // A new watcher may start once the old one is gone.
  EXPECT_TRUE(StopSignals::watch([](std::string_view) {}));
}

}  // namespace
}  // namespace orlesk::platform
