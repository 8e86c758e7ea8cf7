// run_git against a stand-in "git" placed first on PATH, and against no git at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "infrastructure/git/repo_fixture.hpp"
#include "infrastructure/git/run_git.hpp"
#include "infrastructure/git/path_override.hpp"

namespace orlesk::git {
namespace {

using namespace orlesk::git::testing;

// A stand-in git whose behaviour is chosen by its first argument.
const char* const kFakeGit = R"SH(#!/bin/sh
case "$1" in
  ok) echo "printed but discarded"; exit 0 ;;
  echo) printf '%s|' "$#" "$*" "$PWD" "$GIT_TERMINAL_PROMPT" "$(/bin/cat)" >&2; exit 1 ;;
  both) echo "  out text  "; printf '\n  err text\n\n' >&2; exit 2 ;;
  out) printf '\n\tonly out \n'; exit 3 ;;
  blank) printf ' \n' >&2; printf '\t\n'; exit 4 ;;
  silent) exit 5 ;;
  flood) /usr/bin/head -c 3000000 /dev/zero | /usr/bin/tr '\0' o; /usr/bin/head -c 3000000 /dev/zero | /usr/bin/tr '\0' e >&2; echo tail >&2; exit 6 ;;
  badutf8) printf 'bad \377 byte\n' >&2; exit 7 ;;
esac
exit 9
)SH";

class RunGit : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(bin / "git", kFakeGit);
    // `owner_all` sets the execute bit so the script can be started as a program; `permissions`
    // replaces the whole mode, so group and others get nothing.
    std::filesystem::permissions(bin / "git", std::filesystem::perms::owner_all);
    // The space in the folder name checks that the working folder reaches git as one path and is
    // not split on white space.
    std::filesystem::create_directories(work / "dir with space");
  }

  std::string failure(std::vector<std::string> args) {
    PathOverride path(bin.str());
    auto result = run_git((work / "dir with space").string(), args);
    if (result) return "<success>";
    return result.error().message;
  }

  TempDir bin;
  TempDir work;
};

TEST_F(RunGit, FailureMessageRules) {
  EXPECT_EQ(failure({"ok"}), "<success>");
  EXPECT_EQ(failure({"both"}), "err text") << "standard error wins, trimmed";
  EXPECT_EQ(failure({"out"}), "only out") << "standard output when standard error is empty";
  EXPECT_EQ(failure({"blank"}), "git blank failed") << "white space only counts as empty";
  // With nothing printed, the message is "git", then the arguments joined by single spaces without
  // quoting, then "failed", so "x y" reads like two words.
  EXPECT_EQ(failure({"silent", "-b", "x y"}), "git silent -b x y failed");
  // Byte 0xFF is not valid UTF-8; the expected text holds the UTF-8 bytes of the replacement
  // character U+FFFD in its place.
  EXPECT_EQ(failure({"badutf8"}), "bad \xEF\xBF\xBD byte");
}

TEST_F(RunGit, PassesArgumentsWorkingFolderPromptSwitchAndEmptyInput) {
  auto cwd = (work / "dir with space").string();
  // The script prints, each followed by "|", the argument count (4), the arguments joined by
  // spaces, $PWD, $GIT_TERMINAL_PROMPT and all of standard input: "$HOME" and the quotes arrive
  // literally, the prompt switch is 0, and input is empty.
  EXPECT_EQ(failure({"echo", "a b", "$HOME", "'q'"}), "4|echo a b $HOME 'q'|" + cwd + "|0||");
}

TEST_F(RunGit, LargeOutputOnBothStreamsDoesNotBlock) {
  auto message = failure({"flood"});
  // Standard error wins, so the 3,000,000 "o" bytes on standard output are dropped; 3,000,000 "e"
  // bytes plus "tail" make 3,000,004, with the final newline trimmed away.
  EXPECT_EQ(message.size(), 3000000u + 4u);
  EXPECT_TRUE(message.ends_with("eeetail"));
}

TEST(RunGitMissing, GitNotOnTheSearchPathGivesTheSystemText) {
  TempDir work;
  // An empty PATH leaves no git to find, so the message is the system's text for ENOENT.
  PathOverride path("");
  auto result = run_git(work.str(), {"status"});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "No such file or directory");
}

}  // namespace
}  // namespace orlesk::git
