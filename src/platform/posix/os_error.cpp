// POSIX: the system's text of an errno value.
#include "platform/os_error.hpp"

#include <cstring>

namespace orlesk::platform {

std::string system_error_text(int code) { return std::strerror(code); }

}  // namespace orlesk::platform
