// open_in_editor with real scripts standing in for an editor: exit codes within the first
// seconds, an editor that keeps running, and folder names that must reach it untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "infrastructure/editor/open_in_editor.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::editor {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::read_file;
using testing::write_file;

// A fake editor that records its working directory and arguments (one per line) beside
// itself, then exits with `code` (after `sleep` seconds).
fs::path make_editor(const TempDir& dir, int code, int sleep_seconds = 0) {
  // The script is named by its exit code so that two fake editors in one folder (3 and 127 below)
  // keep separate files, while both write the same bin/log, whose path comes from the script's own
  // location.
  fs::path script = dir / "bin" / ("fake-editor-" + std::to_string(code));
  // The working directory goes to the log with ">", which starts it afresh, and each argument is
  // appended on its own line, so the log always shows the latest run only.
  write_file(script,
             "#!/bin/sh\n"
             "log=\"$(dirname \"$0\")/log\"\n"
             "pwd > \"$log\"\n"
             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$log\"; done\n" +
                 (sleep_seconds ? "sleep " + std::to_string(sleep_seconds) + "\n" : std::string()) +
                 "exit " + std::to_string(code) + "\n");
  // Owner read, write and execute are enough for the test process to run the script directly.
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

TEST(OpenInEditor, SuccessPassesTheFolderAsLastArgumentAndWorkingDirectory) {
  TempDir dir;
  auto editor = make_editor(dir, 0);
  fs::create_directories(dir / "my project");
  // The padding, tab, newline and double space must all vanish: the expected log shows the command
  // split on white space, the folder added as its last argument and used as the working directory
  // (first log line).
  auto status = open_in_editor((dir / "my project").string(), " \t" + editor.string() + "  --reuse-window \n");
  ASSERT_TRUE(status.ok()) << status.error().message;
  EXPECT_EQ(read_file(dir / "bin" / "log"),
            (dir / "my project").string() + "\n--reuse-window\n" + (dir / "my project").string() + "\n");
}

TEST(OpenInEditor, ReportsEarlyFailuresByTheCommandsFirstWord) {
  TempDir dir;
  auto failing = make_editor(dir, 3);
  // An editor that itself exits with 127 is expected to get the same "Could not find" message as a
  // command that does not exist.
  auto missing_inside = make_editor(dir, 127);
  struct Case {
    std::string command;
    std::string message;
  };
  // Only the command's first word appears in each message; trailing options such as "--new-window"
  // and "--goto" are left out.
  const Case cases[] = {
      {failing.string() + " --new-window", "`" + failing.string() + "` exited with code 3"},
      {"orlesk-no-such-editor --goto", "Could not find `orlesk-no-such-editor`. Check the editor command in Settings."},
      {missing_inside.string(), "Could not find `" + missing_inside.string() + "`. Check the editor command in Settings."},
      {"   ", "Set an editor command in Settings"},
      {"\xE3\x80\x80\t", "Set an editor command in Settings"},  // ideographic space counts as white space
  };
  for (const auto& c : cases) {
    auto started = std::chrono::steady_clock::now();
    auto status = open_in_editor(dir.str(), c.command);
    ASSERT_FALSE(status.ok()) << c.command;
    EXPECT_EQ(status.error().message, c.message);
    // Every failure must be answered within two seconds, well before the roughly three-second
    // grace period the later test measures.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.command;
  }
}

TEST(OpenInEditor, RefusesWhatIsNotAFolder) {
  TempDir dir;
  auto editor = make_editor(dir, 0);
  write_file(dir / "file.txt", "x");
  for (const fs::path& path : {dir / "file.txt", dir / "missing"}) {
    auto status = open_in_editor(path.string(), editor.string());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, path.string() + " is not a folder");
  }
  EXPECT_FALSE(fs::exists(dir / "bin" / "log"));  // nothing was started
}

TEST(OpenInEditor, AnEditorStillRunningAfterTheGracePeriodIsASuccess) {
  TempDir dir;
  // The test expects success after about three seconds (2.9 to 3.9 s), while the script is still
  // sleeping and has not yet exited with 5.
  auto editor = make_editor(dir, 5, 4);  // would fail, but only after the grace period
  auto started = std::chrono::steady_clock::now();
  auto status = open_in_editor(dir.str(), editor.string());
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(status.ok()) << status.error().message;
  EXPECT_GE(took, std::chrono::milliseconds(2900));
  EXPECT_LT(took, std::chrono::milliseconds(3900));
}

TEST(OpenInEditor, FolderNamesWithShellTextArriveIntactAndRunNothing) {
  TempDir dir;
  auto editor = make_editor(dir, 0);
  // Each name holds shell syntax that would create a file named pwned if the path passed through a
  // shell unquoted.
  const std::string names[] = {"$(touch pwned)", "`touch pwned`", "a\"; touch pwned; \"b", "x' ; touch pwned ; 'y",
                               "$HOME & touch pwned | cat", "-n"};
  for (const std::string& name : names) {
    fs::path folder = dir / "projects" / name;
    fs::create_directories(folder);
    auto status = open_in_editor(folder.string(), editor.string());
    ASSERT_TRUE(status.ok()) << name << ": " << status.error().message;
    // Exactly two copies of the path: one as working directory, one as the only argument, with no
    // word splitting or expansion.
    EXPECT_EQ(read_file(dir / "bin" / "log"), folder.string() + "\n" + folder.string() + "\n") << name;
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    EXPECT_NE(entry.path().filename(), "pwned") << entry.path();
  // A relative "pwned" is also looked for in the test process's own working directory, outside the
  // temporary folder.
  EXPECT_FALSE(fs::exists("pwned"));
}

}  // namespace
}  // namespace orlesk::editor
