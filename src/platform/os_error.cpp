// The prefix rules of os_error and path_error; system_error_text is per platform.
#include "platform/os_error.hpp"

#include <exception>

#include "domain/common/utf8.hpp"
#include "platform/paths.hpp"

namespace orlesk::platform {

Error os_error(int code, std::string_view what) {
  std::string text = system_error_text(code);
  if (!what.empty()) text = std::string(what) + ": " + text;
  return make_error(std::move(text), code);
}

Error path_error(const std::filesystem::path& path, std::string_view text, int code) {
  try {
    return make_error(utf8_lossy(path_text(path)) + ": " + std::string(text), code);
  } catch (const std::exception&) {  // a name Windows cannot convert (a lone surrogate)
    return make_error(std::string(text), code);
  }
}

Error path_error(int code, const std::filesystem::path& path) { return path_error(path, system_error_text(code), code); }

}  // namespace orlesk::platform
