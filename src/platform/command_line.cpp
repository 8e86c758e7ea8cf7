// Quoting rules for Windows command lines (pure text; compiled on every platform).
#include "platform/command_line.hpp"

namespace orlesk::platform {

// An empty argument must still be quoted, or it would vanish from the command line; a newline or
// vertical tab also forces quotes.
std::string quote_windows_argument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    // Backslashes are only counted here, because their meaning depends on what follows. Before a
    // quote they escape it, so they are doubled; anywhere else they are literal.
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // For example, a\"b has one backslash before the quote and becomes a\\\"b inside the quotes:
      // 1*2+1 = 3 backslashes, then the quote.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
  std::string out = quote_windows_argument(program);
  for (const auto& a : args) {
    out += ' ';
    out += quote_windows_argument(a);
  }
  return out;
}

std::string cmd_enter_folder_command_line(std::string_view folder) {
  if (folder.empty() || folder.find('%') != std::string_view::npos) return "cmd.exe";
  std::string quoted;
  for (char c : folder) {
    if (c != '"') quoted += c;
  }
  return "cmd.exe /K \"cd /d \"" + quoted + "\"\"";
}

}  // namespace orlesk::platform
