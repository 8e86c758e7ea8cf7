// Windows: the program's file from the loader; no exec.
#include "platform/own_program.hpp"

#include <windows.h>

#include <string>

#include "platform/os_error.hpp"

namespace orlesk::platform {

Result<std::filesystem::path> own_program() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return os_error(static_cast<int>(::GetLastError()), "the program's file");
    // n equal to the buffer size means the path was cut short. The buffer then doubles (260, 520,
    // 1040 and so on) until the whole path fits.
    if (n < path.size()) {
      path.resize(n);
      return std::filesystem::path(path);
    }
    path.resize(path.size() * 2);
  }
}

// Always fails, and the path and arguments are ignored.
Status run_instead(const std::filesystem::path&, char* const*) {
  return make_error("a process cannot be replaced by another program on Windows");
}

}  // namespace orlesk::platform
