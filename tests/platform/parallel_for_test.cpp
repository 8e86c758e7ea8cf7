// The fan-out: every index once, the first failure passed on, and a shared thread budget that
// holds across fan-outs running at the same time.
#include "platform/parallel_for.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orlesk::platform {
namespace {

TEST(ParallelFor, RunsEveryIndexOnceAndPassesOnAFailureAfterTheRest) {
  std::vector<std::atomic<int>> runs(50);
  EXPECT_THROW(parallel_for(
                   runs.size(),
                   [&](std::size_t i) {
                     ++runs[i];
                     if (i == 3) throw std::runtime_error("three");
                   },
                   {.max_threads = 4}),
               std::runtime_error);
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << i;
}

TEST(ParallelFor, FanOutsSharingABudgetNeverRunMoreThreadsThanIt) {
  ThreadBudget budget(2);
  std::atomic<int> working{0};
  std::atomic<int> peak{0};
  std::atomic<int> done{0};
  auto work = [&](std::size_t) {
    const int now = ++working;
    int seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    --working;
    ++done;
  };
  // Alone, a fan-out takes helpers up to the budget.
  parallel_for(40, work, {.max_threads = 8, .shared = &budget});
  EXPECT_EQ(peak.load(), 2);
  EXPECT_EQ(budget.in_use(), 0u);

  // Three at once: a caller waits for a place, helpers come only while there is room.
  peak = 0;
  std::vector<std::thread> callers;
  for (int c = 0; c < 3; ++c) {
    callers.emplace_back([&] { parallel_for(40, work, {.max_threads = 8, .shared = &budget}); });
  }
  for (auto& t : callers) t.join();
  EXPECT_LE(peak.load(), 2);
  EXPECT_EQ(done.load(), 160);
  EXPECT_EQ(budget.in_use(), 0u);
}

}  // namespace
}  // namespace orlesk::platform
