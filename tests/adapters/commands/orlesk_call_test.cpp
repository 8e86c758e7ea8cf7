// `orlesk call`: the result on standard output, or the error text on standard error with
// exit status 1.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "testing/fixtures.hpp"

namespace orlesk::commands {
namespace {

TEST(CommandLineTest, CallPrintsResultOrErrorWithStatus) {
  auto ok = testing::orlesk_call("list_ports", Json::object());
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, "[]\n");

  auto bad = testing::orlesk_call("resize_pty", Json::parse(R"({"projectId":"x","cols":70000,"rows":1})"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("cols"), std::string::npos);

  auto unknown = testing::orlesk_call("Scan_folder", Json::object());
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("not found"), std::string::npos);
}

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// `orlesk call` with XDG_DATA_HOME set to `xdg`, under umask 000, with bash as the shell.
testing::ShellResult call_in(const fs::path& xdg, const std::string& command, const Json& args) {
  return testing::sh("umask 000; XDG_DATA_HOME=" + testing::shell_quote(xdg.string()) + " SHELL=/bin/bash " +
                     testing::shell_quote(std::getenv("ORLESK_BINARY")) + " call " + command + " " +
                     testing::shell_quote(args.dump()));
}

TEST(CommandLineTest, TheDataFolderAndTheShellFilesArePrivateWhateverTheUmask) {
  testing::TempDir xdg;
  auto opened = call_in(xdg.path(), "open_shell", {{"projectId", "a"}, {"path", xdg.str()}});
  ASSERT_EQ(opened.status, 0) << opened.output;
  const fs::path data = xdg / "com.orlesk.app";
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(data / "shell-integration"), 0700u);
  EXPECT_EQ(mode_of(data / "shell-integration" / "bashrc"), 0600u);

  // A data folder of ours that others may write to is tightened first.
  fs::permissions(data, fs::perms(0777));
  ASSERT_EQ(call_in(xdg.path(), "list_ports", Json::object()).status, 0);
  EXPECT_EQ(mode_of(data), 0700u);

  // One of another user (only root can make one here) is refused, named with its mode.
  fs::permissions(data, fs::perms(0777));
  if (::chown(data.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a folder to another user here";
  auto refused = call_in(xdg.path(), "list_ports", Json::object());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, "orlesk: Cannot use the data folder: " + data.string() +
                                ": writable by other users (mode 0777) and not ours\n");
}

}  // namespace
}  // namespace orlesk::commands
