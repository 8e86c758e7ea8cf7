// What the program reports about the operating system it runs on, and environment
// variables read as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlesk::platform {

struct OsInfo {
  std::string os;    // "windows", "linux" or "macos"
  std::string arch;  // "x86_64" on Windows; the machine's name (uname) elsewhere
  std::optional<std::string> version;  // human-readable release, when it can be found
};

// Windows: the first non-blank line of `cmd /C ver` (LC_ALL=C), which starts with a blank one. Linux: PRETTY_NAME of /etc/os-release,
// else the system name and release of uname. Never fails; unknown parts are left empty.
OsInfo os_info();

// The value of an environment variable when it is set (empty counts) and valid Unicode.
std::optional<std::string> environment_variable(const char* name);

// The first line of a program's output that is not blank (lines end at a line feed), trimmed
// of white space (a carriage return too); nothing when every line is blank. Invalid UTF-8
// becomes U+FFFD.
std::optional<std::string> first_output_line(std::string_view output);

}  // namespace orlesk::platform
