// The environment commands read every argument, then the project type: an unknown type is
// the first error, before the file, the value or the key is looked at, and nothing is written.
#include <gtest/gtest.h>

#include "adapters/commands/dispatcher.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::commands {
namespace {

class EnvCommandsTest : public ::testing::Test {
 protected:
  Answer call(const std::string& name, Json args) {
    args["path"] = (root / "project").string();
    return dispatcher.call(name, std::move(args));
  }

  testing::TempDir root;  // holds the project folder and what "../x" would name
  app::AppState state;
  host::NullAppHandle handle;
  Dispatcher dispatcher{state, handle, 1};
};

TEST_F(EnvCommandsTest, TheProjectTypeIsCheckedFirstAndExactly) {
  auto saved = call("save_project_env",
                    {{"projectType", "springboot"}, {"file", "../x"}, {"key", "1bad"}, {"value", "a\nb"}});
  EXPECT_EQ(saved.error, "Unknown project type springboot");
  auto deleted = call("delete_project_env", {{"projectType", "Nodejs"}, {"file", "../x"}, {"key", "1bad"}});
  EXPECT_EQ(deleted.error, "Unknown project type Nodejs");
  auto listed = call("list_project_env", {{"projectType", "go"}});
  EXPECT_EQ(listed.error, "Unknown project type go");
  EXPECT_FALSE(std::filesystem::exists(root / "x"));

  // A missing argument is reported before the type is looked at.
  auto missing = call("save_project_env", {{"projectType", "springboot"}, {"file", ".env"}, {"key", "A"}});
  EXPECT_NE(missing.error.find("`value`"), std::string::npos) << missing.error;
}

}  // namespace
}  // namespace orlesk::commands
