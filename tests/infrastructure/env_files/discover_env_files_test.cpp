// Discovery of environment files in real project folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "infrastructure/env_files/discover_env_files.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::env_files {
namespace {

namespace fs = std::filesystem;
using orlesk::testing::TempDir;
using orlesk::testing::write_file;
using Paths = std::vector<std::string>;

// A failed discovery is recorded as a test failure, yet an empty list is still returned, so the
// caller's EXPECT_EQ reports its own mismatch instead of dereferencing an error.
Paths discover(const TempDir& dir, ProjectType type) {
  auto found = discover_env_files(dir.path(), type);
  EXPECT_TRUE(found.ok()) << found.error().message;
  return found.ok() ? *found : Paths{};
}

TEST(DiscoverEnvFiles, NodeListsRootDotenvFilesOnly) {
  TempDir dir;
  write_file(dir / ".env", "A=1\n");
  write_file(dir / ".env.local", "");
  write_file(dir / "src/.env", "B=2\n");
  // ".env.other" is created but not expected below, so not every ".env." name at the root is
  // listed, while ".env.local" is.
  write_file(dir / ".env.other", "");
  std::filesystem::create_directory(dir / ".env.test");  // a folder does not count
  EXPECT_EQ(discover(dir, ProjectType::kNode), (Paths{".env", ".env.local"}));
  // An unknown project type is expected to list the same files as a Node project.
  EXPECT_EQ(discover(dir, ProjectType::kUnknown), (Paths{".env", ".env.local"}));
}

TEST(DiscoverEnvFiles, EmptyProjectAndMissingFolder) {
  TempDir dir;
  EXPECT_TRUE(discover(dir, ProjectType::kAngular).empty());
  auto missing = discover_env_files(dir / "nope", ProjectType::kNode);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, (dir / "nope").string() + ": No such file or directory");
}

TEST(DiscoverEnvFiles, AngularFolderAndFileReplacements) {
  TempDir dir;
  write_file(dir / "src/environments/environment.ts", "");
  write_file(dir / "src/environments/environment.prod.ts", "");
  // "environments.ts" must be left out, while "environment..ts", with nothing between its dots, is
  // expected in the result.
  write_file(dir / "src/environments/environments.ts", "");
  write_file(dir / "src/environments/environment..ts", "");
  write_file(dir / "src/environments/notes.md", "");
  // Not expected below: only files directly inside src/environments are listed, not those in its
  // subfolders.
  write_file(dir / "src/environments/sub/environment.qa.ts", "");
  // Replacement targets outside src/environments, in sub-projects or missing add nothing.
  write_file(dir / "projects/lib/src/environments/environment.lib.ts", "");
  // The first "with" uses backslashes and names a file already found, so it adds no duplicate; a
  // number as "with" is skipped.
  write_file(dir / "angular.json", R"({"projects": {"app": {"architect": {"build": {"configurations": {
      "staging": {"fileReplacements": [
        {"replace": "src/environments/environment.ts", "with": "src\\environments\\environment.prod.ts"},
        {"replace": "x", "with": "projects/lib/src/environments/environment.lib.ts"},
        {"replace": "x", "with": "src/environments/environment.missing.ts"},
        {"replace": "x", "with": 5}]}}}}}}})");
  // Byte-wise order puts "environment..ts" first, because '.' (0x2E) sorts before 'p' and before
  // 't'.
  EXPECT_EQ(discover(dir, ProjectType::kAngular),
            (Paths{"src/environments/environment..ts", "src/environments/environment.prod.ts",
                   "src/environments/environment.ts"}));
}

TEST(DiscoverEnvFiles, OddOrBrokenAngularJsonIsHarmless) {
  TempDir dir;
  write_file(dir / "src/environments/environment.staging.ts", "");
  // The top level is an array, not an object, and "replace" is a number; the one existing file
  // under src/environments is still found.
  write_file(dir / "angular.json", R"([{"replace": 1, "with": "src\\environments\\environment.staging.ts"}])");
  EXPECT_EQ(discover(dir, ProjectType::kAngular), (Paths{"src/environments/environment.staging.ts"}));
  write_file(dir / "angular.json", "{ broken");
  EXPECT_EQ(discover(dir, ProjectType::kAngular), (Paths{"src/environments/environment.staging.ts"}));
  fs::remove(dir / "angular.json");
  ASSERT_EQ(::mkfifo((dir / "angular.json").c_str(), 0600), 0);  // reading it would block
  EXPECT_EQ(discover(dir, ProjectType::kAngular), (Paths{"src/environments/environment.staging.ts"}));
  fs::remove(dir / "angular.json");
  // A document nested deeply enough to exhaust the stack of a parse is ignored.
  write_file(dir / "angular.json", "{\"a\": " + std::string(300000, '[') + std::string(300000, ']') + ", \"b\": 1}");
  EXPECT_EQ(discover(dir, ProjectType::kAngular), (Paths{"src/environments/environment.staging.ts"}));
}

TEST(DiscoverEnvFiles, SpringBootSortedByteWise) {
  TempDir dir;
  write_file(dir / ".env", "");
  write_file(dir / "src/main/resources/application.properties", "");
  write_file(dir / "src/main/resources/application-dev.yml", "");
  // "application-.yml", with an empty part after the hyphen, and logback.xml must both be left
  // out.
  write_file(dir / "src/main/resources/application-.yml", "");
  write_file(dir / "src/main/resources/logback.xml", "");
  EXPECT_EQ(discover(dir, ProjectType::kSpringBoot),
            (Paths{".env", "src/main/resources/application-dev.yml", "src/main/resources/application.properties"}));
  // A plain Java project gets only the dotenv file; the resources files are listed for Spring Boot
  // alone.
  EXPECT_EQ(discover(dir, ProjectType::kJava), (Paths{".env"}));
}

TEST(DiscoverEnvFiles, FlutterListsEnvJsonAndDotenv) {
  TempDir dir;
  write_file(dir / "env.json", "{}");
  write_file(dir / ".env.production", "");
  // ".env.production" sorts before "env.json" since '.' comes before 'e'.
  EXPECT_EQ(discover(dir, ProjectType::kFlutter), (Paths{".env.production", "env.json"}));
}

TEST(DiscoverEnvFiles, FollowsLinksToFiles) {
  TempDir dir;
  write_file(dir / "real.env", "");
  // The link is listed under its own name; "real.env" itself is not a dotenv name and is not
  // listed.
  std::filesystem::create_symlink("real.env", dir / ".env");
  // A link whose target does not exist is left out.
  std::filesystem::create_symlink("missing", dir / ".env.local");
  EXPECT_EQ(discover(dir, ProjectType::kNode), (Paths{".env"}));
}

}  // namespace
}  // namespace orlesk::env_files
