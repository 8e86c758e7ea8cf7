// How the Storybook start command is told not to open a browser itself.
#include <gtest/gtest.h>

#include "infrastructure/docs/storybook_processes.hpp"

namespace orlesk::docs {
namespace {

TEST(StorybookCommandLine, AddsNoOpenWhereTheCommandLacksIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"npm run storybook", "npm run storybook -- --no-open"},
      {"pnpm run storybook:dev", "pnpm run storybook:dev -- --no-open"},
      {"storybook dev -p 6006", "storybook dev -p 6006 --no-open"},
      {"npx storybook dev --no-open", "npx storybook dev --no-open"},
      {"yarn run storybook --no-open-later", "yarn run storybook --no-open-later"},  // contains --no-open
      {"npm run-script storybook", "npm run-script storybook --no-open"},
  };
  for (const auto& [command, line] : cases) EXPECT_EQ(storybook_command_line(command), line) << command;
}

}  // namespace
}  // namespace orlesk::docs
