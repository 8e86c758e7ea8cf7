// SystemInfo: the application's version and build time, the operating system, the home
// folder and what is known of the user's shell set-up, for the settings view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orlesk::system {

struct SystemInfo {
  std::string app_version;
  std::int64_t built_at = 0;  // seconds since 1970-01-01 UTC, fixed at build time
  std::string os;
  std::optional<std::string> os_version;
  std::string arch;
  std::optional<std::string> home;
  std::optional<std::string> zsh;
  bool oh_my_zsh = false;
  bool starship = false;
  std::optional<std::string> bash_version;
};

// Probes the environment; never fails (a probe that fails gives null or false).
SystemInfo read_system_info();

}  // namespace orlesk::system
