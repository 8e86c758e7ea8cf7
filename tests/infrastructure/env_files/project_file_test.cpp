// Reading and writing files of a project: confinement to the project folder (links that lead
// out, for the file and for a folder above it), UTF-8 repair, and atomic replacement.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "infrastructure/env_files/project_env.hpp"
#include "infrastructure/env_files/project_file.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::env_files {
namespace {

namespace fs = std::filesystem;
using orlesk::testing::read_file;
using orlesk::testing::TempDir;
using orlesk::testing::write_file;

class ProjectFileTest : public ::testing::Test {
 protected:
  TempDir temp;
  fs::path project = temp / "project";
  fs::path outside = temp / "outside";

  void SetUp() override {
    fs::create_directories(project);
    fs::create_directories(outside);
  }

  // Every file below `outside`, to show nothing was created or changed there.
  std::vector<std::string> outside_entries() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) out.push_back(entry.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(ProjectFileTest, RelativePathRules) {
  for (const char* rel : {"", "/etc/passwd", "\\x", "a//b", "a/./b", "./a", "..", "a/../../x", "a\\..\\x", "a/"}) {
    auto resolved = resolve_project_file(project, rel);
    ASSERT_FALSE(resolved.ok()) << rel;
    EXPECT_EQ(resolved.error().message, "File is outside the project") << rel;
  }
  auto nested = resolve_project_file(project, "src\\environments/environment.ts");
  ASSERT_TRUE(nested.ok());
  EXPECT_EQ(*nested, fs::canonical(project) / "src/environments/environment.ts");
  auto missing_project = resolve_project_file(temp / "nope", ".env");
  ASSERT_FALSE(missing_project.ok());
  EXPECT_EQ(missing_project.error().message, (temp / "nope").string() + ": No such file or directory");
}

TEST_F(ProjectFileTest, FileLinkLeadingOutIsRefused) {
  write_file(outside / "secret.env", "TOKEN=x\n");
  fs::create_symlink(outside / "secret.env", project / ".env");
  auto read = read_env_text(project, ".env");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().message, "File is outside the project");
  auto written = write_env_text(project, ".env", "TOKEN=y\n");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message, "File is outside the project");
  EXPECT_EQ(read_file(outside / "secret.env"), "TOKEN=x\n");

  auto listed = list_project_env(project, ProjectType::kNode);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error().message, "File is outside the project");
}

TEST_F(ProjectFileTest, LinkInsideTheProjectIsFollowed) {
  write_file(project / "config/shared.env", "A=1\n");
  fs::create_symlink("config/shared.env", project / ".env");
  ASSERT_TRUE(write_env_text(project, ".env", "A=2\n").ok());
  EXPECT_TRUE(fs::is_symlink(project / ".env"));
  EXPECT_EQ(read_file(project / "config/shared.env"), "A=2\n");
}

// The folders above a missing file: the nearest one that exists decides. Before, only an
// existing parent was checked, so a link to outside two levels up let the missing folders
// be created outside the project.
TEST_F(ProjectFileTest, AncestorFolderLinkLeadingOutIsRefused) {
  fs::create_symlink(outside, project / "src");
  const char* rel = "src/environments/environment.qa.ts";
  auto resolved = resolve_project_file(project, rel);
  ASSERT_FALSE(resolved.ok());
  EXPECT_EQ(resolved.error().message, "File is outside the project");
  auto written = write_env_text(project, rel, "x");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message, "File is outside the project");

  EnvEdit edit{project, ProjectType::kAngular, rel, "apiUrl", "x"};
  auto saved = save_project_env(edit);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message, "File is outside the project");
  EXPECT_TRUE(outside_entries().empty());

  // The same through a link that is the file's own parent.
  fs::create_directories(outside / "environments");
  auto direct = write_env_text(project, "src/environments/environment.ts", "x");
  ASSERT_FALSE(direct.ok());
  EXPECT_EQ(direct.error().message, "File is outside the project");
  EXPECT_EQ(outside_entries(), std::vector<std::string>{(outside / "environments").string()});
}

TEST_F(ProjectFileTest, DanglingAncestorLinkCreatesNothing) {
  fs::create_symlink(outside / "missing", project / "src");
  auto written = write_env_text(project, "src/environments/environment.ts", "x");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message, (fs::canonical(project) / "src").string() + ": No such file or directory");
  EXPECT_TRUE(outside_entries().empty());
}

TEST_F(ProjectFileTest, MissingFoldersInsideAreCreated) {
  ASSERT_TRUE(write_env_text(project, "src/environments/environment.ts", "x\n").ok());
  EXPECT_EQ(read_file(project / "src/environments/environment.ts"), "x\n");
}

TEST_F(ProjectFileTest, ReadingMissingFoldersAndInvalidUtf8) {
  auto missing = read_env_text(project, ".env");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
  fs::create_directory(project / ".env.local");
  auto folder = read_env_text(project, ".env.local");
  ASSERT_TRUE(folder.ok());
  EXPECT_FALSE(folder->has_value());

  // A lone Latin-1 byte, a truncated sequence, an overlong form and a surrogate.
  write_file(project / ".env", "A=caf\xE9\nB=\xE2\x82\nC=\xC0\xAF\nD=\xED\xA0\x80\nE=ok \xE2\x82\xAC\n");
  auto text = read_env_text(project, ".env");
  ASSERT_TRUE(text.ok() && text->has_value());
  EXPECT_EQ(**text,
            "A=caf\uFFFD\nB=\uFFFD\nC=\uFFFD\uFFFD\nD=\uFFFD\uFFFD\uFFFD\nE=ok \u20AC\n");
}

TEST_F(ProjectFileTest, WriteKeepsPermissionBits) {
  write_file(project / ".env", "A=1\n");
  fs::permissions(project / ".env", fs::perms(0640));
  ASSERT_TRUE(write_env_text(project, ".env", "A=2\n").ok());
  EXPECT_EQ(fs::status(project / ".env").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(read_file(project / ".env"), "A=2\n");
}

// A save that fails for real, as on a full disk: the child process may write files of at
// most 16 bytes (RLIMIT_FSIZE holds for root too), so writing the new text fails with EFBIG
// half-way. The original must come through byte for byte and no temporary file may remain.
TEST_F(ProjectFileTest, FailedWriteLeavesTheOriginalByteForByte) {
  const std::string original = "# keep me\r\nA=1\r\nB=\xE9t\xE9\n";  // CRLF and Latin-1 bytes
  write_file(project / ".env", original);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipe_fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto saved = save_project_env({project, ProjectType::kNode, ".env", "LONG_VALUE", std::string(200, 'x')});
    std::string message = saved.ok() ? "saved" : saved.error().message;
    (void)!::write(pipe_fds[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string message;
  char buf[256];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0) message.append(buf, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);

  EXPECT_EQ(message, (fs::canonical(project) / ".env").string() + ": File too large");
  EXPECT_EQ(read_file(project / ".env"), original);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(project)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{".env"});
}

// The temporary file cannot even be created: its name would exceed the file-name limit.
TEST_F(ProjectFileTest, FailedTemporaryFileLeavesTheOriginal) {
  std::string name(250, 'n');
  write_file(project / name, "A=1\n");
  auto written = write_env_text(project, name, "A=2\n");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message, (fs::canonical(project) / name).string() + ": File name too long");
  EXPECT_EQ(read_file(project / name), "A=1\n");
}

}  // namespace
}  // namespace orlesk::env_files
