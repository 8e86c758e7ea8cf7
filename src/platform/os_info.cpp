// The platform-independent part of the operating-system report.
#include "platform/os_info.hpp"

#include "domain/common/ascii.hpp"
#include "domain/common/utf8.hpp"

namespace orlesk::platform {

std::optional<std::string> first_output_line(std::string_view output) {
  std::string text = utf8_lossy(output);
  std::string_view line(text);
  if (auto lf = line.find('\n'); lf != std::string_view::npos) {
    line = line.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  line = ascii::trim(line);
  if (line.empty()) return std::nullopt;
  return std::string(line);
}

}  // namespace orlesk::platform
