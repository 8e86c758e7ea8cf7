// POSIX: canonical paths through the standard library (realpath).
#include "platform/paths.hpp"

#include <cstdlib>
#include <system_error>

#include "platform/os_error.hpp"

namespace orlesk::platform {

Result<std::filesystem::path> canonical(const std::filesystem::path& path) {
  std::error_code ec;
  auto result = std::filesystem::canonical(path, ec);
  if (ec) return path_error(ec.value(), path);
  return result;
}

std::filesystem::path user_data_folder() {
  auto env = [](const char* name) -> const char* {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? value : nullptr;
  };
  if (const char* xdg = env("XDG_DATA_HOME")) return xdg;
  if (const char* home = env("HOME")) return std::filesystem::path(home) / ".local" / "share";
  return {};
}

}  // namespace orlesk::platform
