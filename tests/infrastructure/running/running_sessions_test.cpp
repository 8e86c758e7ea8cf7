// The started flag and the number of a run, from registration to the end mark.
#include "infrastructure/running/running_sessions.hpp"

#include <gtest/gtest.h>

namespace orlesk::running {
namespace {

TEST(RunningSessionsTest, StartedFlagLifecycle) {
  RunningSessions running;
  EXPECT_EQ(running.finish_started("a"), std::nullopt);
  running.mark_started("a");
  EXPECT_EQ(running.started("a"), std::nullopt);  // not registered: nothing happens
  const RunId first = running.register_run("a");
  EXPECT_EQ(running.finish_started("a"), std::nullopt);  // a prompt's finish before the start
  EXPECT_EQ(running.started("a"), false);
  running.mark_started("a");
  const RunId second = running.register_run("a");  // a second start resets the flag
  EXPECT_NE(first, second);
  EXPECT_EQ(running.started("a"), false);
  running.mark_started("a");
  EXPECT_EQ(running.finish_started("a"), second);
  EXPECT_EQ(running.started("a"), std::nullopt);
  running.register_run("b");
  running.unregister_run("b");
  EXPECT_EQ(running.started("b"), std::nullopt);
}

// A dead shell ends its own run, started or not, and never a later run of the same session.
TEST(RunningSessionsTest, FinishEndsOnlyTheRunItNames) {
  RunningSessions running;
  const RunId old_run = running.register_run("a");
  const RunId new_run = running.register_run("a");
  EXPECT_FALSE(running.finish("a", old_run));
  EXPECT_EQ(running.started("a"), false);
  EXPECT_TRUE(running.finish("a", new_run));
  EXPECT_EQ(running.started("a"), std::nullopt);
  EXPECT_FALSE(running.finish("a", new_run));
}

}  // namespace
}  // namespace orlesk::running
