// Payload parsing of shell-integration marks.
#include "domain/shell_marks/shell_mark.hpp"

#include <charconv>

#include "domain/common/utf8.hpp"

namespace orlesk::shell_marks {

namespace {

// Length of the white-space character at the start of `text`, 0 when there is none. The
// Unicode White_Space set: ASCII blanks and controls 9-13, and the wider spaces.
std::size_t leading_space(std::string_view text) {
  if (text.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(text[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  char32_t cp = 0;
  std::size_t len = 0;
  if (!decode_utf8_char(text, cp, len)) return 0;
  bool space = cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
               cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
  return space ? len : 0;
}

std::string_view trim(std::string_view text) {
  while (std::size_t n = leading_space(text)) text.remove_prefix(n);
  // From the end: step back over one UTF-8 character at a time.
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::string_view last = text.substr(start);
    if (leading_space(last) != last.size()) break;
    text.remove_suffix(last.size());
  }
  return text;
}

std::int32_t parse_exit_code(std::string_view field) {
  field = trim(field);
  if (!field.empty() && field[0] == '+') {
    field.remove_prefix(1);
    if (!field.empty() && field[0] == '-') return 0;  // "+-3" is not a number
  }
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (ec != std::errc() || end != field.data() + field.size() || field.empty()) return 0;
  return value;
}

}  // namespace

std::optional<ShellMark> parse_payload(std::string_view payload) {
  if (!is_valid_utf8(payload)) return std::nullopt;
  std::size_t semi = payload.find(';');
  std::string_view first = payload.substr(0, semi);
  if (first.size() != 1) return std::nullopt;
  if (first[0] == 'C') return ShellMark{ShellMark::Kind::CommandStarted, 0};
  if (first[0] != 'D') return std::nullopt;
  std::int32_t code = 0;
  if (semi != std::string_view::npos) {
    std::string_view rest = payload.substr(semi + 1);
    code = parse_exit_code(rest.substr(0, rest.find(';')));
  }
  return ShellMark{ShellMark::Kind::CommandFinished, code};
}

}  // namespace orlesk::shell_marks
