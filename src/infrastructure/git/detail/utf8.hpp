// UTF-8 text checks and conversion to file-system paths.
#pragma once

#include <filesystem>
#include <string_view>

namespace orlesk::git::detail {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The path named by UTF-8 `text` (libgit2 and the command arguments speak UTF-8; a plain
// std::string would be read in the system's narrow code page on Windows).
inline std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace orlesk::git::detail
