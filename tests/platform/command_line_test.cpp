// Windows command-line text: argument quoting and the folder command of the session shell.
#include "platform/command_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlesk::platform {
namespace {

TEST(CommandLineTest, QuotesArgumentsTheWayTheCRuntimeSplitsThem) {
  struct Case {
    std::string arg;
    std::string quoted;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "C:\\dir\\"},                       // no quoting needed: backslashes stay
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},           // trailing backslash doubled before the quote
      {"a\\\"b", "\"a\\\\\\\"b\""},                      // backslash before a quote: 2n+1
      {"a\\\\b c", "\"a\\\\b c\""},                      // backslashes not before a quote stay single
      {"&|^<>()", "&|^<>()"},                            // cmd's characters mean nothing to CreateProcess
  };
  for (const auto& c : cases) EXPECT_EQ(quote_windows_argument(c.arg), c.quoted) << c.arg;
  EXPECT_EQ(windows_command_line("git", {"status", "--porcelain=v1", "a b"}), "git status --porcelain=v1 \"a b\"");
}

TEST(CommandLineTest, FolderNamesCannotStartASecondCommand) {
  struct Case {
    std::string folder;
    std::string line;
  } cases[] = {
      {"C:\\src\\web", "cmd.exe /K \"cd /d \"C:\\src\\web\"\""},
      {"C:\\src\\a & calc", "cmd.exe /K \"cd /d \"C:\\src\\a & calc\"\""},
      {"C:\\x|y^z(1)", "cmd.exe /K \"cd /d \"C:\\x|y^z(1)\"\""},
      {"C:\\my app", "cmd.exe /K \"cd /d \"C:\\my app\"\""},
      {"C:\\bad\" & calc & \"", "cmd.exe /K \"cd /d \"C:\\bad & calc & \"\""},  // quotes dropped: stays inside
      {"C:\\%PATH%", "cmd.exe"},                                                    // cmd would expand it
      {"", "cmd.exe"},
  };
  for (const auto& c : cases) {
    std::string line = cmd_enter_folder_command_line(c.folder);
    EXPECT_EQ(line, c.line) << c.folder;
    // Exactly the two pairs of quotes we wrote, so every special character sits inside them.
    auto quotes = std::count(line.begin(), line.end(), '"');
    EXPECT_TRUE(quotes == 0 || quotes == 4) << line;
  }
}

}  // namespace
}  // namespace orlesk::platform
