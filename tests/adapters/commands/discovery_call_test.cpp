// The discovery commands through the built binary: answer shapes, member order, error texts.
#include <gtest/gtest.h>

#include "testing/fixtures.hpp"

namespace orlesk::commands {
namespace {

namespace fs = std::filesystem;
using testing::orlesk_call;
using testing::TempDir;
using testing::write_file;

// Member names in the order items() yields them. Comparing the result with a Keys vector therefore
// checks member order, which relies on Json keeping insertion order.
std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

using Keys = std::vector<std::string>;

// A committed git repository holding package.json with start, start:dev and storybook scripts,
// plus an empty yarn.lock. The test asserts the yarn commands, the start:dev default and port 6007
// taken from "-p 6007".
TEST(InspectProjectCommand, AnswersTheProjectWithMembersInOrder) {
  TempDir tmp;
  testing::git_init(tmp / "shop");
  write_file(tmp / "shop/package.json",
             R"({"scripts": {"start": "nest start", "start:dev": "nest start --watch", "storybook": "storybook dev -p 6007"}})");
  write_file(tmp / "shop/yarn.lock", "");
  // Committing everything makes the branch exist as "main".
  testing::git_commit_all(tmp / "shop", "init");
  auto call = orlesk_call("inspect_project", {{"path", (tmp / "shop").string()}});
  ASSERT_EQ(call.status, 0) << call.err;
  // The text itself keeps the order; a parsed ordered_json keeps it too.
  EXPECT_EQ(call.out.find("{\"id\":\"shop\",\"name\":\"shop\",\"path\":"), 0u) << call.out;
  auto project = call.json();
  EXPECT_EQ(keys(project), (Keys{"id", "name", "path", "project_type", "default_command", "git_branch", "status",
                                 "docs", "git"}));
  EXPECT_EQ(keys(project["docs"]), (Keys{"readme", "changelog", "storybook", "storybook_command", "storybook_port",
                                         "openapi_file", "swagger_path", "api_port"}));
  EXPECT_EQ(keys(project["git"]), (Keys{"dirty", "ahead", "behind"}));
  EXPECT_EQ(project["project_type"], "Node");
  EXPECT_EQ(project["default_command"], "yarn run start:dev");
  EXPECT_EQ(project["status"], "Stopped");
  EXPECT_EQ(project["git_branch"], "main");
  EXPECT_EQ(project["docs"]["storybook_command"], "yarn run storybook");
  EXPECT_EQ(project["docs"]["storybook_port"], 6007);
  // No OpenAPI file was written, so the member is present with a null value rather than missing.
  EXPECT_TRUE(project["docs"]["openapi_file"].is_null());
}

TEST(InspectProjectCommand, RefusesWhatIsNotAProjectFolder) {
  TempDir tmp;
  write_file(tmp / "file.txt", "");
  fs::create_directories(tmp / "empty");
  // Pairs each folder with the expected start of its error: a missing path, a regular file, and an
  // empty folder.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {(tmp / "missing").string(), "Choose a project folder"},
      {(tmp / "file.txt").string(), "Choose a project folder"},
      {(tmp / "empty").string(), "This folder is not a recognized project"},
  };
  for (const auto& [path, error] : cases) {
    auto call = orlesk_call("inspect_project", {{"path", path}});
    EXPECT_EQ(call.status, 1) << path;
    // Only the error's prefix is compared, so any text after it is not fixed by this test.
    EXPECT_EQ(call.err.substr(0, error.size()), error) << call.err;
  }
}

// web is an Angular project, api is a Spring Boot Gradle project, notes has no marker file, and
// node_modules and .git are also present.
TEST(ScanFolderCommand, ReportsProjectsSkippedFoldersAndRoot) {
  TempDir tmp;
  write_file(tmp / "web/angular.json", "{}");
  write_file(tmp / "api/build.gradle", "plugins { id 'org.springframework.boot' version '3.2.0' }");
  fs::create_directories(tmp / "notes");
  write_file(tmp / "node_modules/left-pad/package.json", "{}");
  fs::create_directories(tmp / ".git/objects");
  auto call = orlesk_call("scan_folder", {{"path", tmp.str()}});
  ASSERT_EQ(call.status, 0) << call.err;
  auto report = call.json();
  EXPECT_EQ(keys(report), (Keys{"projects", "skipped", "root_is_project"}));
  // Only api and web count as projects, listed in name order.
  ASSERT_EQ(report["projects"].size(), 2u);
  EXPECT_EQ(report["projects"][0]["name"], "api");
  EXPECT_EQ(report["projects"][0]["project_type"], "SpringBoot");
  EXPECT_EQ(report["projects"][0]["default_command"], "gradle bootRun");
  EXPECT_EQ(report["projects"][1]["name"], "web");
  EXPECT_EQ(report["projects"][1]["project_type"], "Angular");
  // Only notes is reported as skipped: node_modules and .git appear neither as projects nor as
  // skipped.
  EXPECT_EQ(report["skipped"], Json::parse(R"([{"name": "notes", "reason":
    "No angular.json, package.json, pom.xml, build.gradle(.kts), Cargo.toml, go.mod or pubspec.yaml"}])"));
  EXPECT_EQ(report["root_is_project"], false);

  auto failed = orlesk_call("scan_folder", {{"path", (tmp / "web/angular.json").string()}});
  EXPECT_EQ(failed.status, 1);
  // Scanning a file fails with exit status 1, and the first line of stderr is "<path>: Not a
  // directory".
  EXPECT_EQ(failed.err.substr(0, failed.err.find('\n')), (tmp / "web/angular.json").string() + ": Not a directory");
}

TEST(ImportCodeWorkspaceCommand, AnswersAReportOrTheMessage) {
  TempDir tmp;
  write_file(tmp / "api/go.mod", "");
  // The workspace JSON has trailing commas. Its second folder has a uri instead of a path.
  write_file(tmp / "w.code-workspace", "{\"folders\": [{\"path\": \"api\"}, {\"uri\": \"x\"},],}");
  auto call = orlesk_call("import_code_workspace", {{"path", (tmp / "w.code-workspace").string()}});
  ASSERT_EQ(call.status, 0) << call.err;
  auto report = call.json();
  EXPECT_EQ(report["projects"][0]["id"], "api");
  // The uri-only folder is reported under its uri as a remote folder, not as a project.
  EXPECT_EQ(report["skipped"], Json::parse(R"([{"name": "x", "reason": "Remote folder"}])"));
  EXPECT_EQ(report["root_is_project"], false);

  auto missing = orlesk_call("import_code_workspace", {{"path", (tmp / "nope.code-workspace").string()}});
  EXPECT_EQ(missing.status, 1);
  // 35 is the length of "Could not read nope.code-workspace:". The message names the file, not its
  // full path.
  EXPECT_EQ(missing.err.substr(0, 35), "Could not read nope.code-workspace:") << missing.err;
}

}  // namespace
}  // namespace orlesk::commands
