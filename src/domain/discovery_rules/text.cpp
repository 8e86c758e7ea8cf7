// Text helpers of the discovery rules.
#include "domain/discovery_rules/text.hpp"

#include "domain/common/ascii.hpp"

namespace orlesk::discovery_rules {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The result always has at least one element: empty text gives one empty line, and a trailing "\n"
// gives a final empty line. For example, "a\r\nb\n" gives "a", "b", "". The views point into
// `text`, which must outlive them.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    auto end = text.find('\n', start);
    auto line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// The bound is checked after every digit, so a long digit string is rejected before the 32-bit
// value can overflow. Leading zeros are allowed: "+0080" gives 80. "0" is accepted, while "-1", "
// 80" and "+" alone are rejected.
std::optional<std::uint16_t> parse_port_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (!ascii::is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace orlesk::discovery_rules
