// Windows: the release line of `cmd /C ver`, and environment variables read as UTF-16.
#include "platform/os_info.hpp"

#include <windows.h>

#include "platform/process.hpp"
#include "platform/win32/wide.hpp"

namespace orlesk::platform {

OsInfo os_info() {
  OsInfo info{.os = "windows", .arch = "x86_64", .version = std::nullopt};
  ProcessOptions options;
  options.program = "cmd";
  options.raw_command_line = "cmd /C ver";
  options.env = {{"LC_ALL", "C"}};
  options.no_window = true;
  auto output = run_captured(options);
  if (output && output->exit_code == 0) info.version = first_output_line(output->out);
  return info;
}

std::optional<std::string> environment_variable(const char* name) {
  std::wstring wide_name = win32::widen(name);
  ::SetLastError(ERROR_SUCCESS);
  DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) {
    // Either unset, or set to the empty string.
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  DWORD written = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  if (written >= size) return std::nullopt;  // changed between the two calls
  value.resize(written);
  // Unpaired surrogates are not Unicode text.
  for (std::size_t i = 0; i < value.size(); ++i) {
    wchar_t c = value[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= value.size() || value[i + 1] < 0xDC00 || value[i + 1] > 0xDFFF) return std::nullopt;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
  }
  return win32::narrow(value);
}

}  // namespace orlesk::platform
