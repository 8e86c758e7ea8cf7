// ShellMark: one parsed shell-integration mark (operating-system command 133) and the
// parser of a mark's payload.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orlesk::shell_marks {

struct ShellMark {
  enum class Kind { CommandStarted, CommandFinished };
  Kind kind = Kind::CommandStarted;
  std::int32_t exit_code = 0;  // CommandFinished only

  friend bool operator==(const ShellMark&, const ShellMark&) = default;
};

// The mark a payload stands for: "C" is CommandStarted; "D" or "D;<code>[;...]" is
// CommandFinished with the code (white space around it allowed; missing, empty, not a number
// or outside the signed 32-bit range reads as 0). Any other first field ("A", "B", "CX"),
// or a payload that is not valid UTF-8, is no mark.
std::optional<ShellMark> parse_payload(std::string_view payload);

}  // namespace orlesk::shell_marks
