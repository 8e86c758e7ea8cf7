// The page's own folder picker: sub-folders, matching files, parent, errors.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hosts/serve/folder_listing.hpp"
#include "hosts/serve/shell_services.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::serve {
namespace {

namespace fs = std::filesystem;

TEST(FolderListing, ListsSortedVisibleFoldersAndMatchingFiles) {
  testing::TempDir dir;
  for (const char* folder : {"zeta", "Alpha", "beta", ".git", "link-target"}) fs::create_directories(dir / "root" / folder);
  fs::create_directory_symlink(dir / "root" / "link-target", dir / "root" / "linked");
  for (const char* file : {"b.code-workspace", "A.CODE-WORKSPACE", "notes.txt", "x.code-workspace.bak"}) {
    testing::write_file(dir / "root" / file, "{}");
  }

  auto listing = list_folder(dir / "root" / "beta" / "..", {"code-workspace"});
  ASSERT_TRUE(listing) << listing.error().message;
  EXPECT_EQ(listing->path, fs::canonical(dir / "root").string());
  EXPECT_EQ(listing->parent, fs::canonical(dir.path()).string());
  EXPECT_EQ(listing->folders, (std::vector<std::string>{"Alpha", "beta", "link-target", "linked", "zeta"}));
  EXPECT_EQ(listing->files, (std::vector<std::string>{"A.CODE-WORKSPACE", "b.code-workspace"}));

  auto no_files = list_folder(dir / "root", {});
  ASSERT_TRUE(no_files);
  EXPECT_TRUE(no_files->files.empty());
}

TEST(FolderListing, RootHasNoParentAndEmptyPathIsHome) {
  auto root = list_folder("/", {});
  ASSERT_TRUE(root);
  EXPECT_EQ(root->path, "/");
  EXPECT_FALSE(root->parent);

  testing::TempDir home;
  fs::create_directories(home / "projects");
  const char* old = std::getenv("HOME");
  std::string saved = old ? old : "";
  ::setenv("HOME", home.str().c_str(), 1);
  auto listed = list_folder("", {});
  ::setenv("HOME", saved.c_str(), 1);
  ASSERT_TRUE(listed) << listed.error().message;
  EXPECT_EQ(listed->path, fs::canonical(home.path()).string());
  EXPECT_EQ(listed->folders, std::vector<std::string>{"projects"});
}

TEST(FolderListing, ErrorsCarryTheSystemText) {
  testing::TempDir dir;
  testing::write_file(dir / "file.txt", "x");
  auto missing = list_folder(dir / "missing", {});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("No such file or directory"), std::string::npos) << missing.error().message;
  auto file = list_folder(dir / "file.txt", {});
  ASSERT_FALSE(file);
  EXPECT_NE(file.error().message.find("Not a directory"), std::string::npos) << file.error().message;
}

TEST(ShellServices, ListFoldersAnswersTheWireShape) {
  testing::TempDir dir;
  fs::create_directories(dir / "p" / "a");
  testing::write_file(dir / "p" / "w.code-workspace", "{}");
  ShellServices services({.data_dir = dir / "data", .open_url = nullptr});
  auto answer = services.call("plugin:dialog|list_folders",
                              {{"path", (dir / "p").string()}, {"extensions", Json::array({"code-workspace"})}});
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(*answer, Json({{"path", fs::canonical(dir / "p").string()},
                           {"parent", fs::canonical(dir.path()).string()},
                           {"folders", Json::array({"a"})},
                           {"files", Json::array({"w.code-workspace"})}}));
  EXPECT_FALSE(services.call("plugin:dialog|list_folders", {{"path", 5}}));
  EXPECT_FALSE(services.call("plugin:dialog|list_folders", {{"path", ""}, {"extensions", "code-workspace"}}));
}

TEST(ShellServices, DialogWithoutADisplayAsksThePageToPick) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string saved_display = display ? display : "", saved_wayland = wayland ? wayland : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  testing::TempDir dir;
  ShellServices services({.data_dir = dir.path(), .open_url = nullptr});
  auto answer = services.call("plugin:dialog|open", {{"directory", true}, {"multiple", false}, {"title", "Choose a folder of projects"}});
  if (display) ::setenv("DISPLAY", saved_display.c_str(), 1);
  if (wayland) ::setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(*answer, Json({{"unavailable", true}}));
}

TEST(ShellServices, OpenerPassesOnlyAcceptedUrls) {
  testing::TempDir dir;
  std::vector<std::string> opened;
  ShellServices services({.data_dir = dir.path(), .open_url = [&](const std::string& url) -> Status {
                            opened.push_back(url);
                            return {};
                          }});
  EXPECT_TRUE(services.call("plugin:opener|open_url", {{"url", " https://example.com/docs "}}));
  auto file = services.call("plugin:opener|open_url", {{"url", "file:///bin/sh"}});
  ASSERT_FALSE(file);
  EXPECT_NE(file.error().message.find("Only http, https and mailto"), std::string::npos);
  EXPECT_FALSE(services.call("plugin:opener|open_url", {{"url", "javascript:alert(1)"}}));
  EXPECT_FALSE(services.call("plugin:opener|open_url", Json::object()));
  EXPECT_FALSE(services.call("plugin:opener|nope", Json::object()));
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/docs"});
}

}  // namespace
}  // namespace orlesk::serve
