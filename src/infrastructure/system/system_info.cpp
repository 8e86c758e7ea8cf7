// Gathering the system-information record.
#include "infrastructure/system/system_info.hpp"

#include <filesystem>
#include <system_error>

#include "domain/common/identity.hpp"
#include "platform/os_info.hpp"
#include "platform/paths.hpp"

#ifndef ORLESK_BUILT_AT
// Without a build-time value, built_at is 0.
#define ORLESK_BUILT_AT 0
#endif

namespace orlesk::system {
namespace {

bool path_exists(const std::filesystem::path& path) {
  std::error_code ec;
  // The error_code overloads do not throw, and a failed probe, such as one denied permission,
  // counts as absent.
  return std::filesystem::exists(path, ec) && !ec;
}

bool is_file(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && !ec;
}

}  // namespace

SystemInfo read_system_info() {
  SystemInfo info;
  info.app_version = std::string(kVersion);
  info.built_at = ORLESK_BUILT_AT;
  auto os = platform::os_info();
  info.os = os.os;
  info.os_version = os.version;
  info.arch = os.arch;
  info.home = platform::environment_variable("HOME");
  // HOME wins, and USERPROFILE is read only when HOME is unset.
  if (!info.home) info.home = platform::environment_variable("USERPROFILE");
  // The first existing candidate is taken, /usr/bin/zsh before /bin/zsh.
  for (const char* candidate : {"/usr/bin/zsh", "/bin/zsh"}) {
    if (path_exists(candidate)) {
      info.zsh = candidate;
      break;
    }
  }
  // Checked only when a home folder is known. starship and bash_version keep their defaults here.
  if (info.home)
    info.oh_my_zsh = is_file(platform::path_from_utf8(*info.home) / ".oh-my-zsh" / "oh-my-zsh.sh");
  return info;
}

}  // namespace orlesk::system
