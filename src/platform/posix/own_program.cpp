// POSIX: the program's file from /proc, and exec.
#include "platform/own_program.hpp"

#include <cerrno>
#include <system_error>
#include <unistd.h>

#include "platform/os_error.hpp"

namespace orlesk::platform {

// Reads the /proc/self/exe link; where /proc is absent, the error names that path.
Result<std::filesystem::path> own_program() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return os_error(ec.value(), "/proc/self/exe");
  return path;
}

Status run_instead(const std::filesystem::path& program, char* const* argv) {
  ::execv(program.c_str(), argv);
  // execv returns only on failure, so errno here is always execv's.
  return os_error(errno, program.string());
}

}  // namespace orlesk::platform
