// Unicode White_Space over UTF-8, one code point at a time.
#include "domain/common/white_space.hpp"

#include "domain/common/utf8.hpp"

namespace orlesk {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::size_t white_space_at(std::string_view text) {
  char32_t code_point = 0;
  std::size_t length = 0;
  if (!decode_utf8_char(text, code_point, length)) return 0;
  return is_white_space(code_point) ? length : 0;
}

std::string_view trim_white_space(std::string_view text) {
  while (std::size_t n = white_space_at(text)) text.remove_prefix(n);
  // From the end: step back to the start of the last character and test it.
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::string_view last = text.substr(start);
    if (white_space_at(last) != last.size()) break;
    text.remove_suffix(last.size());
  }
  return text;
}

}  // namespace orlesk
