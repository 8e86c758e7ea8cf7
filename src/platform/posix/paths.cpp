// POSIX: canonical paths through the standard library (realpath).
#include "platform/paths.hpp"

#include <system_error>

#include "platform/files.hpp"

namespace orlesk::platform {

Result<std::filesystem::path> canonical(const std::filesystem::path& path) {
  std::error_code ec;
  auto result = std::filesystem::canonical(path, ec);
  if (ec) return make_error(system_error_text(ec.value()), ec.value());
  return result;
}

}  // namespace orlesk::platform
