// UTF-8 decoding and encoding with U+FFFD in place of every invalid sequence.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orlesk::url::detail {

// The code points of `text`; each maximal invalid subsequence becomes one U+FFFD.
std::u32string decode_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t cp);
std::string encode_utf8(std::u32string_view text);
// `text` with every invalid sequence replaced by U+FFFD (valid text is returned unchanged).
std::string sanitize_utf8(std::string_view text);

}  // namespace orlesk::url::detail
