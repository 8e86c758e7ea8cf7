// POSIX: canonical paths through the standard library (realpath).
#include "platform/paths.hpp"

#include <system_error>

#include "platform/os_error.hpp"

namespace orlesk::platform {

Result<std::filesystem::path> canonical(const std::filesystem::path& path) {
  std::error_code ec;
  auto result = std::filesystem::canonical(path, ec);
  if (ec) return path_error(ec.value(), path);
  return result;
}

}  // namespace orlesk::platform
