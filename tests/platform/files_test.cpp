// Modes of what the program writes: set explicitly, never left to the umask; folders of
// others refused, our own tightened.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::read_file;
using testing::write_file;

unsigned mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Runs the test body under another umask and puts the old one back.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(WriteFileAtomic, ModesAreTheFilesOwnOrTheOnesAskedForWhateverTheUmask) {
  TempDir dir;
  Umask open(0);
  write_file(dir / "kept", "old");
  fs::permissions(dir / "kept", fs::perms(0640));
  write_file(dir / "forced", "old");
  fs::permissions(dir / "forced", fs::perms(0666));

  struct Case {
    const char* name;
    NewFileAccess access;
    unsigned mode;
  };
  const Case cases[] = {
      {"kept", NewFileAccess::kOwnerOnly, 0640},          // an existing file keeps its mode
      {"new-default", NewFileAccess::kDefault, 0666},     // 0666 less the umask (none here)
      {"new-private", NewFileAccess::kOwnerOnly, 0600},
      {"forced", NewFileAccess::kAlwaysOwnerOnly, 0600},  // whatever it had
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write_file_atomic(dir / c.name, "text", c.access)) << c.name;
    EXPECT_EQ(read_file(dir / c.name), "text") << c.name;
    EXPECT_EQ(mode_of(dir / c.name), c.mode) << c.name;
  }
  // Nothing but the files themselves is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 4);
}

TEST(CreatePrivateFolder, NewFoldersAndTheirMissingParentsAreTheOwnersOnly) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  Umask open(0);
  ASSERT_TRUE(create_private_folder(dir / "a" / "b" / "data"));
  for (const char* rel : {"a", "a/b", "a/b/data"}) EXPECT_EQ(mode_of(dir / rel), 0700u) << rel;
  EXPECT_EQ(mode_of(dir.path()), 0755u);  // an existing parent is not touched
  ASSERT_TRUE(create_private_folder(dir / "a" / "b" / "data"));  // again: nothing to do
}

TEST(CreatePrivateFolder, OursOpenToOthersIsTightenedOthersAreRefused) {
  TempDir dir;
  fs::create_directory(dir / "open");
  fs::permissions(dir / "open", fs::perms(0777));
  fs::create_directory(dir / "readable");
  fs::permissions(dir / "readable", fs::perms(0755));
  ASSERT_TRUE(create_private_folder(dir / "open"));
  EXPECT_EQ(mode_of(dir / "open"), 0700u);
  ASSERT_TRUE(create_private_folder(dir / "readable"));
  EXPECT_EQ(mode_of(dir / "readable"), 0755u);  // no one else can write to it: left alone

  write_file(dir / "file", "x");
  EXPECT_FALSE(create_private_folder(dir / "file"));

  // Folders of another user (only root can make them here).
  fs::create_directory(dir / "theirs-open");
  fs::permissions(dir / "theirs-open", fs::perms(0777));
  fs::create_directory(dir / "theirs");
  fs::permissions(dir / "theirs", fs::perms(0755));
  if (::chown((dir / "theirs-open").c_str(), 65534, 65534) != 0 || ::chown((dir / "theirs").c_str(), 65534, 65534) != 0) {
    GTEST_SKIP() << "cannot give a folder to another user here";
  }
  auto open = create_private_folder(dir / "theirs-open");
  ASSERT_FALSE(open);
  EXPECT_EQ(open.error().message, (dir / "theirs-open").string() + ": writable by other users (mode 0777) and not ours");
  EXPECT_EQ(mode_of(dir / "theirs-open"), 0777u);
  auto theirs = create_private_folder(dir / "theirs");
  ASSERT_FALSE(theirs);
  EXPECT_EQ(theirs.error().message, (dir / "theirs").string() + ": belongs to another user");
}

}  // namespace
}  // namespace orlesk::platform
