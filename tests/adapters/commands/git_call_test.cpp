// plan_branch_switch through the built program: the answer as `orlesk call` prints it.
#include <gtest/gtest.h>

#include "infrastructure/git/repo_fixture.hpp"

namespace orlesk::commands {
namespace {

using namespace orlesk::git::testing;

TEST(GitCall, PlanBranchSwitchAnswersThroughOrleskCall) {
  ClonedRepo repo;
  push_to_origin(repo.origin(), "feature/login", 1);
  auto result = orlesk::testing::orlesk_call(
      "plan_branch_switch", {{"path", repo.work_str()}, {"branch", "feature/login"}, {"fetch", true}});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, R"({"plan":{"kind":"track_remote"},"fetch_error":null,"current_branch":"main","repo_root":")" +
                            repo.work_str() + "\"}\n");
}

}  // namespace
}  // namespace orlesk::commands
