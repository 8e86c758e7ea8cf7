/*
 * Checks that set_for_this_process will not overwrite a variable the user already set, that a
 * variable it does set counts as the program's own, and that make_exec_plan builds a child
 * environment without those own variables while still passing on the user's variables and PATH. A
 * value the caller hands make_exec_plan explicitly is kept even for an own variable. Both
 * variables are unset at the end so later tests start clean.
 */
#include "platform/own_environment.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/posix/child_exec.hpp"

namespace orlesk::platform {
namespace {

// Matching on "NAME=" means only that exact name counts, not a longer name that merely begins with
// it.
bool passed_on(const detail::ExecPlan& plan, const std::string& name) {
  return std::any_of(plan.env_text.begin(), plan.env_text.end(),
                     [&](const std::string& entry) { return entry.starts_with(name + "="); });
}

TEST(OwnEnvironment, OursIsThisProcessAloneWhileTheUsersOwnStaysAndIsPassedOn) {
  ::setenv("ORLESK_TEST_USERS_SWITCH", "theirs", 1);
  // Refused: the user's value stays in place.
  EXPECT_FALSE(set_for_this_process("ORLESK_TEST_USERS_SWITCH", "ours"));
  EXPECT_STREQ(std::getenv("ORLESK_TEST_USERS_SWITCH"), "theirs");

  EXPECT_TRUE(set_for_this_process("ORLESK_TEST_OWN_SWITCH", "1"));
  EXPECT_STREQ(std::getenv("ORLESK_TEST_OWN_SWITCH"), "1");
  EXPECT_TRUE(is_own_variable("ORLESK_TEST_OWN_SWITCH"));
  EXPECT_FALSE(is_own_variable("ORLESK_TEST_USERS_SWITCH"));

  // No arguments and no added variables, so env_text reflects only what the process environment
  // passes on.
  const auto plan = detail::make_exec_plan("/bin/true", {}, {}, {});
  EXPECT_FALSE(passed_on(plan, "ORLESK_TEST_OWN_SWITCH"));
  EXPECT_TRUE(passed_on(plan, "ORLESK_TEST_USERS_SWITCH"));
  EXPECT_TRUE(passed_on(plan, "PATH"));
  // A value a caller hands the child on purpose still goes.
  const auto given = detail::make_exec_plan("/bin/true", {}, {{"ORLESK_TEST_OWN_SWITCH", "0"}}, {});
  EXPECT_NE(std::find(given.env_text.begin(), given.env_text.end(), "ORLESK_TEST_OWN_SWITCH=0"), given.env_text.end());

  ::unsetenv("ORLESK_TEST_USERS_SWITCH");
  ::unsetenv("ORLESK_TEST_OWN_SWITCH");
}

}  // namespace
}  // namespace orlesk::platform
