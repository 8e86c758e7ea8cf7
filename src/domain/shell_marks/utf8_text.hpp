// UTF-8 checks and lossy decoding of terminal output bytes.
#pragma once

#include <string>
#include <string_view>

namespace orlesk::shell_marks {

bool is_valid_utf8(std::string_view bytes);

// `bytes` as valid UTF-8: every invalid or incomplete sequence becomes U+FFFD, one per
// maximal ill-formed subpart (the Unicode and WHATWG rule).
std::string decode_utf8_lossy(std::string_view bytes);

// Decodes the character at the start of `bytes`: its code point and length. False when the
// start is not a complete, well-formed sequence.
bool decode_one(std::string_view bytes, char32_t& code_point, std::size_t& length);

}  // namespace orlesk::shell_marks
