// Text helpers of the discovery rules.
#include "domain/discovery_rules/text.hpp"

namespace orlesk::discovery_rules {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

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

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

namespace {

// The UTF-8 rules for the sequence that `lead` starts: its length (0 for a byte that cannot
// start one) and the allowed range of its second byte.
struct SequenceRule {
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
};

SequenceRule rule_for(unsigned char lead) {
  if (lead < 0x80) return {1};
  if (lead >= 0xC2 && lead <= 0xDF) return {2};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (lead >= 0xE1 && lead <= 0xEF) return {3};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  if (lead >= 0xF1 && lead <= 0xF3) return {4};
  return {};
}

// How many bytes at the start of `text` belong to its first sequence, and whether it is valid.
// An invalid sequence covers the lead byte plus the continuation bytes that still fitted.
std::size_t sequence_length(std::string_view text, bool& valid) {
  auto rule = rule_for(static_cast<unsigned char>(text[0]));
  valid = false;
  if (rule.length == 0) return 1;
  std::size_t n = 1;
  for (; n < rule.length && n < text.size(); ++n) {
    auto b = static_cast<unsigned char>(text[n]);
    bool fits = n == 1 ? (b >= rule.low && b <= rule.high) : (b >= 0x80 && b <= 0xBF);
    if (!fits) return n;
  }
  valid = n == rule.length;
  return n;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    bool valid;
    auto n = sequence_length(text, valid);
    if (!valid) return false;
    text.remove_prefix(n);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    bool valid;
    auto n = sequence_length(bytes, valid);
    if (valid) out.append(bytes.substr(0, n));
    else out.append("\xEF\xBF\xBD");
    bytes.remove_prefix(n);
  }
  return out;
}

std::optional<std::uint16_t> parse_port_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace orlesk::discovery_rules
