// Pty with real pseudo terminals and shells.
#include "platform/pty.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "testing/fixtures.hpp"

namespace orlesk::platform {
namespace {

using orlesk::testing::TempDir;

// Reads until `needle` shows up in the output or the output ends; answers all that was read.
std::string read_until(FileHandle& reader, const std::string& needle) {
  std::string seen;
  std::array<char, 1024> buffer;
  // The search runs over everything gathered so far, so a needle split across two reads is still
  // found.
  while (seen.find(needle) == std::string::npos) {
    auto n = reader.read(buffer);
    // A failed read or a zero-byte read (the output has ended) stops the loop, and the caller gets
    // whatever came before it.
    if (!n || *n == 0) break;
    seen.append(buffer.data(), *n);
  }
  return seen;
}

TEST(PtyTest, RunsACommandOnTheTerminalInItsFolder) {
  TempDir dir;
  auto pty = Pty::open({.rows = 24, .cols = 80});
  ASSERT_TRUE(pty) << pty.error().message;
  // The script prints its folder, a tty check, TERM and the terminal size, then blocks in `read`
  // until the test writes a line, and finally exits with 5 so the exit code can be checked.
  PtyCommand command{.program = "sh",
                     .args = {"-c", "pwd; tty >/dev/null && echo on-a-tty; echo \"TERM=$TERM\"; stty size; read x; "
                                    "echo got-$x; exit 5"},
                     .cwd = dir.path(),
                     .env = {{"TERM", "xterm-256color"}}};
  auto child = pty->spawn(command);
  ASSERT_TRUE(child) << child.error().message;
  auto reader = pty->clone_reader();
  ASSERT_TRUE(reader);
  auto writer = pty->take_writer();
  ASSERT_TRUE(writer);
  // The writer can be taken only once, so a second take fails.
  EXPECT_FALSE(pty->take_writer());

  // `stty size` prints last before the shell blocks on `read`, so waiting for "24 80" means every
  // earlier line is already in `first`.
  std::string first = read_until(*reader, "24 80");
  EXPECT_NE(first.find(dir.str()), std::string::npos) << first;
  EXPECT_NE(first.find("on-a-tty"), std::string::npos) << first;
  EXPECT_NE(first.find("TERM=xterm-256color"), std::string::npos) << first;
  EXPECT_NE(first.find("24 80"), std::string::npos) << first;

  ASSERT_TRUE(pty->resize({.rows = 40, .cols = 132}));
  // The carriage return stands for Enter; a terminal in its usual mode turns it into the newline
  // that ends `read`.
  ASSERT_TRUE(writer->write_all("hello\r"));
  // The needle is never printed, so this reads until the output ends when the shell exits.
  std::string rest = read_until(*reader, "\n\n-never-");  // to the end of the output
  EXPECT_NE(rest.find("got-hello"), std::string::npos) << rest;
  auto code = child->wait();
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 5);
}

TEST(PtyTest, ResizeReachesTheProgram) {
  auto pty = Pty::open({.rows = 24, .cols = 80});
  ASSERT_TRUE(pty);
  // The size is set before the program starts, so `stty` reads 33 rows and 111 columns from the
  // terminal when it runs.
  ASSERT_TRUE(pty->resize({.rows = 33, .cols = 111}));
  auto child = pty->spawn({.program = "stty", .args = {"size"}});
  ASSERT_TRUE(child) << child.error().message;
  auto reader = pty->clone_reader();
  ASSERT_TRUE(reader);
  EXPECT_NE(read_until(*reader, "33 111").find("33 111"), std::string::npos);
  ASSERT_TRUE(child->wait());
}

TEST(PtyTest, StartFailuresComeBackWithTheSystemsText) {
  TempDir dir;
  struct Case {
    PtyCommand command;
    std::string message;
  } cases[] = {
      // A folder that cannot be entered is named; a program is not (it was not found as written).
      {{.program = "sh", .cwd = dir / "missing"}, (dir / "missing").string() + ": " + std::strerror(ENOENT)},
      {{.program = "/nonexistent/shell"}, std::strerror(ENOENT)},
      {{.program = "orlesk-no-such-shell"}, std::strerror(ENOENT)},
      {{.program = dir.str()}, std::strerror(EACCES)},
  };
  // Each case opens its own terminal and expects `spawn` to fail with exactly the text listed,
  // e.g. a folder given as the program fails with the EACCES text.
  for (const auto& c : cases) {
    auto pty = Pty::open({.rows = 24, .cols = 80});
    ASSERT_TRUE(pty);
    auto child = pty->spawn(c.command);
    ASSERT_FALSE(child) << c.command.program;
    EXPECT_EQ(child.error().message, c.message) << c.command.program;
  }
}

TEST(PtyTest, SessionShellIsTheUsersShellInteractiveInTheFolder) {
  const char* saved = std::getenv("SHELL");
  std::string original = saved ? saved : "";
  ::setenv("SHELL", "/bin/sh", 1);
  auto command = session_shell_command("/some/folder");
  EXPECT_EQ(command.program, "/bin/sh");
  EXPECT_EQ(command.args, std::vector<std::string>{"-i"});
  EXPECT_EQ(command.cwd, "/some/folder");
  EXPECT_EQ(command.env, (std::vector<std::pair<std::string, std::string>>{{"TERM", "xterm-256color"}}));
  ::unsetenv("SHELL");
  EXPECT_EQ(session_shell_command("/x").program, "/bin/sh");
  // SHELL is put back only if it was set before; otherwise it stays unset, as it was.
  if (saved) ::setenv("SHELL", original.c_str(), 1);
}

}  // namespace
}  // namespace orlesk::platform
