// The platform-independent part of the operating-system report.
#include "platform/os_info.hpp"

#include "domain/common/ascii.hpp"
#include "domain/common/utf8.hpp"

namespace orlesk::platform {

std::optional<std::string> first_output_line(std::string_view output) {
  // The input is converted first, so the line that is returned is always valid UTF-8.
  std::string text = utf8_lossy(output);
  std::string_view rest(text);
  while (!rest.empty()) {
    std::size_t lf = rest.find('\n');
    std::string_view line = ascii::trim(rest.substr(0, lf));
    // With no line feed left, this piece was the last one. For example, "\r\n \nWindows 10\r"
    // skips two blank lines and gives "Windows 10".
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (!line.empty()) return std::string(line);
  }
  return std::nullopt;
}

}  // namespace orlesk::platform
