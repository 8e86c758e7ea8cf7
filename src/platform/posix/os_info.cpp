// POSIX: operating-system name, machine and release from uname and /etc/os-release.
#include "platform/os_info.hpp"

#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "domain/common/utf8.hpp"

namespace orlesk::platform {
namespace {

// PRETTY_NAME="Debian GNU/Linux 12 (bookworm)" -> Debian GNU/Linux 12 (bookworm)
std::optional<std::string> pretty_name() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    // A prefix test, since rfind starts at 0. 12 is the length of "PRETTY_NAME=".
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string value = line.substr(12);
    // Quotes are removed only when both ends carry the same quote character; 'x" stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return first_output_line(value);
  }
  // The first PRETTY_NAME line wins. A missing file or a missing line gives nullopt.
  return std::nullopt;
}

}  // namespace

OsInfo os_info() {
  OsInfo info;
#ifdef __APPLE__
  info.os = "macos";
#else
  info.os = "linux";
#endif
  struct utsname names {};
  const bool have_uname = ::uname(&names) == 0;
  if (have_uname) info.arch = names.machine;
  info.version = pretty_name();
  // The fallback is sysname and release, for example "Linux 6.1.0", and only when uname succeeded.
  // When it failed, arch also stays unset.
  if (!info.version && have_uname) info.version = first_output_line(std::string(names.sysname) + " " + names.release);
  return info;
}

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  // An unset value or one that is not valid UTF-8 gives nullopt; an empty value is returned as it
  // is.
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace orlesk::platform
