// The age of the running process, read from the system.
#include "platform/process_age.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orlesk::platform {
namespace {

using namespace std::chrono_literals;

// Taken while the test program loads: the process already existed then.
const auto loaded_at = std::chrono::steady_clock::now();

TEST(ProcessAge, CountsFromTheProcessStartAndGrowsWithTheClock) {
  auto first = process_age();
  ASSERT_TRUE(first) << first.error().message;
  const auto since_loaded = std::chrono::steady_clock::now() - loaded_at;
  // The start is rounded down to its clock tick, never up: the age is at least the time since
  // the program loaded, and not absurdly more (a wrong field or unit would be).
  EXPECT_GE(*first, since_loaded);
  EXPECT_LT(*first, since_loaded + 30s);

  std::this_thread::sleep_for(40ms);
  auto second = process_age();
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_GE(*second - *first, 40ms);
  EXPECT_LT(*second - *first, 10s);
}

}  // namespace
}  // namespace orlesk::platform
