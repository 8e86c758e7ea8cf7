// Windows: canonical paths from the final path of an opened handle, written without the
// extended-length prefix wherever the plain form means the same file.
#include "platform/paths.hpp"

#include <windows.h>

#include <cstdlib>

#include "platform/file_handle.hpp"
#include "platform/os_error.hpp"
#include "platform/win32/wide.hpp"

namespace orlesk::platform {

Result<std::filesystem::path> canonical(const std::filesystem::path& path) {
  // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open folders too.
  OsHandle file(::CreateFileW(path.wstring().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return path_error(::GetLastError(), path);
  std::wstring buffer(MAX_PATH, L'\0');
  auto final_path = [&] {
    return ::GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                       FILE_NAME_NORMALIZED);
  };
  DWORD n = final_path();
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = final_path();
  }
  if (n == 0 || n >= buffer.size()) return path_error(::GetLastError(), path);
  buffer.resize(n);
  return std::filesystem::path(win32::widen(strip_extended_length_prefix(win32::narrow(buffer))));
}

// Read as wide text: the narrow environment is in the system code page, which cannot
// spell every user name.
std::filesystem::path user_data_folder() {
  const wchar_t* appdata = ::_wgetenv(L"APPDATA");
  if (appdata == nullptr || *appdata == L'\0') return {};
  return appdata;
}

}  // namespace orlesk::platform
