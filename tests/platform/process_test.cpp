// Process and run_captured with real child processes.
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/fixtures.hpp"

namespace orlesk::platform {
namespace {

using orlesk::testing::TempDir;

// The program and arguments are overwritten, so callers only fill in the other options such as cwd
// and env.
Result<CapturedOutput> sh_captured(const std::string& script, ProcessOptions options = {}) {
  options.program = "sh";
  options.args = {"-c", script};
  return run_captured(std::move(options));
}

// A child killed by a signal reports 128 plus the signal number: SIGTERM 15 gives 143, SIGKILL 9
// gives 137; kill $$ makes the shell signal itself.
TEST(ProcessTest, ReportsExitCodesAndSignalsAs128Plus) {
  struct Case {
    std::string script;
    int code;
  } cases[] = {
      {"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"kill -TERM $$", 128 + 15}, {"kill -KILL $$", 128 + 9},
  };
  for (const auto& c : cases) {
    auto result = sh_captured(c.script);
    ASSERT_TRUE(result) << c.script << ": " << result.error().message;
    EXPECT_EQ(result->exit_code, c.code) << c.script;
  }
}

TEST(ProcessTest, ReadsHugeOutputOnBothStreamsWithoutDeadlock) {
  // 8 MB on each stream, interleaved: a reader that drained one stream first would hang.
  auto result = sh_captured("i=0; while [ $i -lt 8 ]; do head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2; i=$((i+1)); done");
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->exit_code, 0);
  // 8 × 1048576 = 8388608 bytes on each stream.
  EXPECT_EQ(result->out.size(), 8u * 1048576);
  EXPECT_EQ(result->err.size(), 8u * 1048576);
}

TEST(ProcessTest, FeedsInputAndSurvivesAChildThatIgnoresIt) {
  // 4 << 20 = 4194304 bytes, far more than a pipe holds, so the write must go on while wc reads.
  std::string big(4 << 20, 'x');
  ProcessOptions options{.program = "wc", .args = {"-c"}};
  auto counted = run_captured(options, big);
  ASSERT_TRUE(counted) << counted.error().message;
  // stoul skips any leading spaces wc puts before the count.
  EXPECT_EQ(std::stoul(counted->out), big.size());

  // The child exits without reading: the write fails with a broken pipe, not a dead process.
  ProcessOptions quitter{.program = "sh", .args = {"-c", "exit 4"}};
  // The result still carries the child's own exit code.
  auto quit = run_captured(quitter, big);
  ASSERT_TRUE(quit) << quit.error().message;
  EXPECT_EQ(quit->exit_code, 4);
}

TEST(ProcessTest, MissingProgramIsTheSystemsText) {
  // A bare name searched through PATH and an absolute path in a missing folder must both give
  // ENOENT.
  for (std::string program : {"orlesk-no-such-program-xyz", "/nonexistent/dir/prog"}) {
    auto result = Process::start({.program = program});
    ASSERT_FALSE(result) << program;
    EXPECT_EQ(result.error().message, std::strerror(ENOENT)) << program;
    EXPECT_EQ(result.error().os_code, ENOENT);
  }
}

TEST(ProcessTest, PathLookupNeverRunsAProgramFromTheChildsFolder) {
  // An empty or relative PATH entry would name the folder the child runs in (for git, a
  // repository that someone else wrote): a program planted there must not be found.
  TempDir dir;
  // One copy in the folder itself and one in its bin folder, so the relative PATH entry "bin"
  // would reach it too.
  testing::write_file(dir / "orlesk-planted", "#!/bin/sh\necho planted\n");
  testing::write_file(dir / "bin/orlesk-planted", "#!/bin/sh\necho planted\n");
  ::chmod((dir / "orlesk-planted").c_str(), 0755);
  ::chmod((dir / "bin/orlesk-planted").c_str(), 0755);
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());  // the planted program is in our folder too
  // An empty PATH, an empty leading or middle entry, a relative entry and "." each name the
  // current or child's folder.
  for (const char* path : {"", ":/usr/bin:/bin", "/usr/bin::/bin", "bin:/usr/bin", ".:/bin"}) {
    ::setenv("PATH", path, 1);
    auto result = run_captured({.program = "orlesk-planted", .cwd = dir.path()});
    ::setenv("PATH", saved.c_str(), 1);
    std::filesystem::current_path(here);
    ASSERT_FALSE(result) << "PATH=" << path << " ran " << result->out;
    EXPECT_EQ(result.error().os_code, ENOENT) << path;
    // Back into the folder for the next case.
    std::filesystem::current_path(dir.path());
  }
  std::filesystem::current_path(here);
}

TEST(ProcessTest, ProgramThatIsNotExecutableIsTheSystemsText) {
  TempDir dir;
  // Written without the execute bit, so starting it fails with EACCES.
  orlesk::testing::write_file(dir / "script", "#!/bin/sh\necho hi\n");
  auto result = Process::start({.program = (dir / "script").string()});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, std::strerror(EACCES));
}

TEST(ProcessTest, BadWorkingDirectoryIsItsPathAndTheSystemsText) {
  TempDir dir;
  auto missing = Process::start({.program = "true", .cwd = dir / "missing"});
  ASSERT_FALSE(missing);
  // The message names the folder, then the system's text.
  EXPECT_EQ(missing.error().message, (dir / "missing").string() + ": " + std::strerror(ENOENT));

  orlesk::testing::write_file(dir / "file", "");
  auto not_dir = Process::start({.program = "true", .cwd = dir / "file"});
  ASSERT_FALSE(not_dir);
  EXPECT_EQ(not_dir.error().message, (dir / "file").string() + ": " + std::strerror(ENOTDIR));
}

TEST(ProcessTest, RunsInTheWorkingDirectoryWithAddedEnvironment) {
  TempDir dir;
  // HOME is overridden on purpose: the grep count of 1 shows the added value replaces the
  // inherited one rather than adding a second entry.
  ProcessOptions options{.cwd = dir.path(), .env = {{"ORLESK_ADDED", "a b=c"}, {"HOME", "/elsewhere"}}};
  auto result = sh_captured("pwd; printf '%s\\n' \"$ORLESK_ADDED\" \"$HOME\"; env | grep -c '^HOME='", options);
  ASSERT_TRUE(result) << result.error().message;
  // The ORLESK_ADDED value keeps its space and its '=' intact.
  EXPECT_EQ(result->out, dir.str() + "\na b=c\n/elsewhere\n1\n");
}

TEST(ProcessTest, TryWaitAndWaitOnARunningChild) {
  // The child blocks in read until a line arrives on its stdin, so it is still running at the
  // first try_wait.
  ProcessOptions options{.program = "sh", .args = {"-c", "read line; exit 7"}, .stdin_mode = Stdio::Pipe,
                         .stdout_mode = Stdio::Null, .stderr_mode = Stdio::Null};
  auto started = Process::start(options);
  ASSERT_TRUE(started) << started.error().message;
  auto first = started->try_wait();
  ASSERT_TRUE(first);
  // Success with an empty value means still running.
  EXPECT_FALSE(first->has_value());
  // The write end is taken out of the Process; closing it after the write ends the child's input.
  FileHandle in = started->take_stdin();
  ASSERT_TRUE(in.write_all("go\n"));
  in.close();
  auto code = started->wait();
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 7);
  // After wait, try_wait still reports the same exit code.
  auto again = started->try_wait();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->value_or(-1), 7);
}

TEST(ProcessTest, KillEndsTheChild) {
  auto started = Process::start({.program = "sleep", .args = {"30"}, .stdout_mode = Stdio::Null,
                                 .stderr_mode = Stdio::Null});
  ASSERT_TRUE(started);
  ASSERT_TRUE(started->kill());
  auto code = started->wait();
  ASSERT_TRUE(code);
  // Killed with SIGKILL: 128 + 9 = 137.
  EXPECT_EQ(*code, 128 + 9);
}

TEST(ProcessTest, APipeTellsHowMuchIsWaiting) {
  auto pipe = make_pipe();
  ASSERT_TRUE(pipe);
  // value_or(99) makes an error show up as a mismatch instead of as zero.
  EXPECT_EQ(pipe->read.available().value_or(99), 0u);
  ASSERT_TRUE(pipe->write.write_all("hello"));
  EXPECT_EQ(pipe->read.available().value_or(99), 5u);
  char two[2];
  // Two of the five bytes read leaves three waiting.
  ASSERT_EQ(pipe->read.read(two).value_or(0), 2u);
  EXPECT_EQ(pipe->read.available().value_or(99), 3u);
  EXPECT_FALSE(FileHandle().available()) << "no descriptor";
}

TEST(ProcessTest, ChildDoesNotInheritOurDescriptors) {
  auto pipe = make_pipe();
  ASSERT_TRUE(pipe);
  // Kept open through the run; without close-on-exec it would reach the child unless the child's
  // descriptors are closed at start.
  FileHandle inheritable(::dup(pipe->read.native()));  // dup() drops close-on-exec
  ASSERT_TRUE(inheritable.valid());
  // Only 0, 1, 2 (and the descriptor ls uses for the listing) may be open in the child.
  auto result = sh_captured("ls /proc/self/fd | wc -l");
  ASSERT_TRUE(result);
  // Anything inherited would push the count past the four allowed.
  EXPECT_LE(std::stoi(result->out), 4);
}

}  // namespace
}  // namespace orlesk::platform
