// The prefix rule of os_error; system_error_text is per platform.
#include "platform/os_error.hpp"

namespace orlesk::platform {

Error os_error(int code, std::string_view what) {
  std::string text = system_error_text(code);
  if (!what.empty()) text = std::string(what) + ": " + text;
  return make_error(std::move(text), code);
}

}  // namespace orlesk::platform
