// The page's own folder picker: sub-folders, matching files, parent, errors.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hosts/bridge/folder_listing.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::bridge {
namespace {

namespace fs = std::filesystem;

// Hidden ".git" stays out of the folders, a symlink to a folder counts as a folder, and only files
// whose last extension is code-workspace in any letter case are listed, so "x.code-workspace.bak"
// and "notes.txt" are left out.
TEST(FolderListing, ListsSortedVisibleFoldersAndMatchingFiles) {
  testing::TempDir dir;
  for (const char* folder : {"zeta", "Alpha", "beta", ".git", "link-target"}) fs::create_directories(dir / "root" / folder);
  fs::create_directory_symlink(dir / "root" / "link-target", dir / "root" / "linked");
  for (const char* file : {"b.code-workspace", "A.CODE-WORKSPACE", "notes.txt", "x.code-workspace.bak"}) {
    testing::write_file(dir / "root" / file, "{}");
  }

  // The "beta/.." path comes back resolved, and path and parent are compared through
  // fs::canonical, so a temporary folder reached through a symlink still matches.
  auto listing = list_folder(dir / "root" / "beta" / "..", {"code-workspace"});
  ASSERT_TRUE(listing) << listing.error().message;
  EXPECT_EQ(listing->path, fs::canonical(dir / "root").string());
  EXPECT_EQ(listing->parent, fs::canonical(dir.path()).string());
  EXPECT_EQ(listing->folders, (std::vector<std::string>{"Alpha", "beta", "link-target", "linked", "zeta"}));
  EXPECT_EQ(listing->files, (std::vector<std::string>{"A.CODE-WORKSPACE", "b.code-workspace"}));

  // An empty extension list matches no file at all, not every file.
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
  // The old HOME is copied into a string because setenv may invalidate the pointer getenv
  // returned, and it is put back before any assertion can end the test early.
  std::string saved = old ? old : "";
  ::setenv("HOME", home.str().c_str(), 1);
  auto listed = list_folder("", {});
  ::setenv("HOME", saved.c_str(), 1);
  ASSERT_TRUE(listed) << listed.error().message;
  EXPECT_EQ(listed->path, fs::canonical(home.path()).string());
  EXPECT_EQ(listed->folders, std::vector<std::string>{"projects"});
}

// Each failure carries the system's error text, for a missing path and for a regular file given as
// a folder; the check looks for a substring, so other words may surround it.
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

}  // namespace
}  // namespace orlesk::bridge
