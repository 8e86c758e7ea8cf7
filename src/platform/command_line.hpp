// Windows command-line text, built as pure functions so the quoting rules are tested on every
// platform: how CreateProcessW's argument string is written, and how cmd.exe is told to enter
// a folder without running anything the folder's name might contain.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orlesk::platform {

// One argument quoted the way the Microsoft C runtime (CommandLineToArgvW) splits it back:
// left bare when it has no space, tab or quote; otherwise wrapped in quotes with backslashes
// before a quote (and before the closing quote) doubled.
std::string quote_windows_argument(std::string_view argument);

// `program` followed by every argument, each quoted as above, separated by single spaces.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

// The command line of the session shell on Windows: `cmd.exe /K "cd /d "<folder>""`.
// cmd.exe removes the outer pair of quotes and runs `cd /d "<folder>"`; inside the inner
// quotes & | ^ < > ( ) are plain characters, so a folder name cannot start a second command.
// A Windows path cannot contain a double quote; one in `folder` is dropped to keep that
// guarantee. cmd.exe expands %NAME% even inside quotes and nothing escapes it there, so for a
// folder with a percent sign the answer is plain `cmd.exe`: the caller starts the shell with
// the folder as its working directory in every case, which enters it just the same.
std::string cmd_enter_folder_command_line(std::string_view folder);

}  // namespace orlesk::platform
