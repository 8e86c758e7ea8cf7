// save_project_env through the built program's command surface.
#include <gtest/gtest.h>

#include "testing/fixtures.hpp"

namespace orlesk::commands {
namespace {

namespace fs = std::filesystem;
using orlesk::testing::read_file;
using orlesk::testing::TempDir;

TEST(EnvCall, SavesAndRefuses) {
  TempDir project;
  fs::create_directories(project / "node");
  Json args = {{"path", (project / "node").string()}, {"projectType", "Node"}, {"file", ".env"},
               {"key", "API_URL"}, {"value", "http://x"}};
  auto saved = orlesk::testing::orlesk_call("save_project_env", args);
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(read_file(project / "node/.env"), "API_URL=http://x\n");
  EXPECT_EQ(saved.json(), Json::parse(R"({"path":".env","format":"dotenv","label":".env",
                                          "variables":[{"key":"API_URL","value":"http://x"}]})"));

  Json outside = args;
  outside["file"] = "../x";
  auto refused = orlesk::testing::orlesk_call("save_project_env", outside);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("This file is not an environment file for the project"), std::string::npos) << refused.err;
  Json line_break = args;
  line_break["value"] = "a\nb";
  auto broken = orlesk::testing::orlesk_call("save_project_env", line_break);
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("Value cannot contain line breaks"), std::string::npos) << broken.err;

  EXPECT_FALSE(fs::exists(project / "x"));
  EXPECT_EQ(read_file(project / "node/.env"), "API_URL=http://x\n");
}

}  // namespace
}  // namespace orlesk::commands
