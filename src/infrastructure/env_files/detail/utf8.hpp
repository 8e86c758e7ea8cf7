// UTF-8 decoding for file texts and names: invalid sequences become U+FFFD.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orlesk::env_files::detail {

// The bytes as valid UTF-8: every maximal invalid subpart becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);
// The code points of `bytes` (invalid subparts as U+FFFD).
std::vector<char32_t> code_points(std::string_view bytes);
void append_utf8(std::string& out, char32_t cp);
// A path from UTF-8 text (std::filesystem::path(std::string) would use the ANSI code page on
// Windows).
std::filesystem::path utf8_path(std::string_view text);

}  // namespace orlesk::env_files::detail
