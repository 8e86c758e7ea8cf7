// Unicode White_Space in UTF-8 text: the ASCII blanks and controls 9 to 13, U+0085, U+00A0,
// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
#pragma once

#include <cstddef>
#include <string_view>

namespace orlesk {

bool is_white_space(char32_t code_point);

// Byte length of the White_Space character that starts `text`; 0 when there is none (also
// when the start is not a complete, well-formed UTF-8 sequence).
std::size_t white_space_at(std::string_view text);

// `text` without White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace orlesk
