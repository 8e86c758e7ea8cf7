// Windows: URLs go to ShellExecuteW with the "open" verb, which starts the registered handler
// and returns at once.
#include "platform/opener.hpp"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/os_error.hpp"

namespace orlesk::platform {

namespace {

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

}  // namespace

Status open_url(const std::string& url) {
  std::wstring wide = widen(url);
  if (wide.empty()) return make_error("The URL is not valid UTF-8");
  // ShellExecuteW may use COM for some handlers; initialising it here is harmless when the
  // thread already has it (S_FALSE) and is undone before returning.
  HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  HINSTANCE result = ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  DWORD error = ::GetLastError();
  if (SUCCEEDED(com)) ::CoUninitialize();
  // ShellExecuteW reports success with a value greater than 32.
  if (reinterpret_cast<INT_PTR>(result) <= 32) {
    int code = error != 0 ? static_cast<int>(error) : static_cast<int>(reinterpret_cast<INT_PTR>(result));
    return os_error(code);
  }
  return {};
}

}  // namespace orlesk::platform
