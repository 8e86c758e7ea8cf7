#include "app/data_dir.hpp"

#include <cstdlib>

#include "domain/common/identity.hpp"

namespace orlesk::app {

std::filesystem::path default_data_dir() {
  auto env = [](const char* name) -> const char* {
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? v : nullptr;
  };
  std::filesystem::path base;
#ifdef _WIN32
  if (const char* appdata = env("APPDATA")) base = appdata;
#else
  if (const char* xdg = env("XDG_DATA_HOME")) {
    base = xdg;
  } else if (const char* home = env("HOME")) {
    base = std::filesystem::path(home) / ".local" / "share";
  }
#endif
  if (base.empty()) base = std::filesystem::temp_directory_path();
  return base / std::string(kIdentifier);
}

}  // namespace orlesk::app
