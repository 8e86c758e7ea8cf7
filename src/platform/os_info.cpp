// The platform-independent part of the operating-system report.
#include "platform/os_info.hpp"

namespace orlesk::platform {
namespace {

// Each invalid UTF-8 sequence (maximal subpart) becomes U+FFFD.
std::string lossy_utf8(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  auto cont = [&](std::size_t j) { return j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80; };
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
    std::size_t ok = len == 0 ? 0 : 1;
    if (len > 1) {
      auto b1 = static_cast<unsigned char>(i + 1 < s.size() ? s[i + 1] : 0);
      bool second_ok = cont(i + 1) && !(b == 0xE0 && b1 < 0xA0) && !(b == 0xED && b1 > 0x9F) &&
                       !(b == 0xF0 && b1 < 0x90) && !(b == 0xF4 && b1 > 0x8F);
      if (second_ok) {
        ok = 2;
        while (ok < len && cont(i + ok)) ++ok;
      }
    }
    if (len != 0 && ok == len) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      i += ok == 0 ? 1 : ok;
    }
  }
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bool is_valid_utf8(std::string_view text) { return lossy_utf8(text) == text; }

std::optional<std::string> first_output_line(std::string_view output) {
  std::string text = lossy_utf8(output);
  std::string_view line(text);
  if (auto lf = line.find('\n'); lf != std::string_view::npos) {
    line = line.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
  if (line.empty()) return std::nullopt;
  return std::string(line);
}

}  // namespace orlesk::platform
