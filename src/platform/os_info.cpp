// The platform-independent part of the operating-system report.
#include "platform/os_info.hpp"

#include "domain/common/utf8.hpp"

namespace orlesk::platform {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<std::string> first_output_line(std::string_view output) {
  std::string text = utf8_lossy(output);
  std::string_view rest(text);
  while (!rest.empty()) {
    std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    if (!line.empty()) return std::string(line);
  }
  return std::nullopt;
}

}  // namespace orlesk::platform
