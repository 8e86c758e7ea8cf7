// Windows: app windows of Edge or Chrome. The browser is found through the App Paths keys, as
// the shell finds a program typed by name; the window is `--app=URL` in a profile folder of
// Orlesk's own, and ends when the user closes it (the browser process ends with it).
#include "platform/app_window.hpp"

#include <windows.h>

#include <array>
#include <string>
#include <utility>

#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "platform/paths.hpp"
#include "platform/win32/registry_key.hpp"

namespace orlesk::platform {

namespace {

// The default value of `key` as text, environment references expanded; empty when it has
// none or it is not text.
std::wstring default_value(HKEY key) {
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (::RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS) {
    return {};
  }
  text.resize(size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  if (type == REG_EXPAND_SZ) {
    DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    std::wstring expanded(needed, L'\0');
    if (needed == 0 || ::ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed) == 0) return {};
    expanded.resize(needed - 1);
    text = std::move(expanded);
  }
  return text;
}

// The program registered under App Paths for `exe`, when that file exists.
std::optional<std::filesystem::path> registered_program(const std::wstring& exe) {
  const std::wstring subkey = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + exe;
  // The user's own registration first (a per-user install), then the machine's in either view.
  const std::array<std::pair<HKEY, REGSAM>, 3> places{{
      {HKEY_CURRENT_USER, 0},
      {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
      {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
  }};
  for (const auto& [root, view] : places) {
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE | view, &raw) != ERROR_SUCCESS) continue;
    win32::RegistryKey key(raw);
    std::wstring path = default_value(key.get());
    // Some installers write the path in quotes.
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
    if (path.empty()) continue;
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return path;
  }
  return std::nullopt;
}

// True when a process has `file` open without sharing it (the file may be missing).
bool held_by_a_process(const std::filesystem::path& file) {
  HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
  ::CloseHandle(handle);
  return false;
}

BOOL CALLBACK close_window_of(HWND window, LPARAM process_id) {
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(process_id) && ::IsWindowVisible(window)) ::PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

std::optional<AppWindowBrowser> find_app_window_browser() {
  if (auto edge = registered_program(L"msedge.exe")) return AppWindowBrowser{"Microsoft Edge", *edge};
  if (auto chrome = registered_program(L"chrome.exe")) return AppWindowBrowser{"Google Chrome", *chrome};
  return std::nullopt;
}

Result<AppWindow> AppWindow::open(const AppWindowBrowser& browser, const std::string& url,
                                  const std::filesystem::path& data_dir) {
  AppWindow window;
  for (int n = 1; n <= 9 && !window.profile_lock_; ++n) {
    std::filesystem::path folder = data_dir / (n == 1 ? std::string("app-window") : "app-window-" + std::to_string(n));
    if (auto created = create_private_folder(folder); !created) return std::move(created).error();
    // Our lock, held (unshared, deleted on close) while this window lives; and the browser's
    // own, held by a browser still running on this profile after its Orlesk ended.
    std::filesystem::path lock = folder / L"orlesk.lock";
    HANDLE handle = ::CreateFileW(lock.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD code = ::GetLastError();
      if (code == ERROR_SHARING_VIOLATION) continue;
      return path_error(static_cast<int>(code), lock);
    }
    OsHandle owned(handle);
    if (held_by_a_process(folder / L"lockfile")) continue;
    window.profile_lock_ = std::move(owned);
    window.profile_ = folder;
  }
  if (!window.profile_lock_) {
    return make_error("Every browser profile folder of Orlesk in " + path_text(data_dir) + " is in use");
  }

  ProcessOptions options;
  options.program = path_text(browser.program);
  options.args = {
      "--app=" + url,
      "--user-data-dir=" + path_text(window.profile_),
      "--no-first-run",
      "--no-default-browser-check",
      "--window-size=1366,768",
  };
  options.stdin_mode = Stdio::Null;
  options.stdout_mode = Stdio::Null;
  options.stderr_mode = Stdio::Null;
  auto started = Process::start(options);
  if (!started) return make_error(browser.name + ": " + started.error().message, started.error().os_code);
  window.process_ = std::move(started).value();
  return window;
}

void AppWindow::wait() noexcept { (void)process_.wait(); }

void AppWindow::close() noexcept {
  if (process_.id() <= 0) return;
  // The process handle that process_ holds keeps the id from being reused meanwhile.
  auto id = static_cast<DWORD>(process_.id());
  ::EnumWindows(close_window_of, static_cast<LPARAM>(id));
  OsHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
  if (process && ::WaitForSingleObject(process.get(), 3000) == WAIT_TIMEOUT) ::TerminateProcess(process.get(), 1);
}

}  // namespace orlesk::platform
