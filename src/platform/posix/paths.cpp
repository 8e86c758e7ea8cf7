// POSIX: canonical paths through the standard library (realpath).
#include "platform/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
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
  // Only an absolute path counts: a relative one would put the data folder wherever Orlesk was
  // started from.
  auto absolute = [](const char* value) -> std::optional<std::filesystem::path> {
    if (value == nullptr || *value != '/') return std::nullopt;
    return std::filesystem::path(value);
  };
  if (auto xdg = absolute(std::getenv("XDG_DATA_HOME"))) return *xdg;
  auto home = absolute(std::getenv("HOME"));
  if (!home) {
    // Without HOME, the home folder the user database names.
    if (const passwd* user = ::getpwuid(::getuid())) home = absolute(user->pw_dir);
  }
  if (home) return *home / ".local" / "share";
  return {};
}

}  // namespace orlesk::platform
