// The started flag of a run, from registration to the end mark.
#include "infrastructure/running/running_sessions.hpp"

#include <gtest/gtest.h>

namespace orlesk::running {
namespace {

TEST(RunningSessionsTest, StartedFlagLifecycle) {
  RunningSessions running;
  EXPECT_FALSE(running.finish_started("a"));
  running.mark_started("a");
  EXPECT_EQ(running.started("a"), std::nullopt);  // not registered: nothing happens
  running.register_run("a");
  EXPECT_FALSE(running.finish_started("a"));       // a prompt's finish before the start
  EXPECT_EQ(running.started("a"), false);
  running.mark_started("a");
  running.register_run("a");                       // a second start resets the flag
  EXPECT_EQ(running.started("a"), false);
  running.mark_started("a");
  EXPECT_TRUE(running.finish_started("a"));
  EXPECT_EQ(running.started("a"), std::nullopt);
  running.register_run("b");
  running.unregister_run("b");
  EXPECT_EQ(running.started("b"), std::nullopt);
}

}  // namespace
}  // namespace orlesk::running
