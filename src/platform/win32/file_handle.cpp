// Windows: FileHandle over a HANDLE; pipes are anonymous and not inheritable.
#include "platform/file_handle.hpp"

#include <windows.h>

#include "platform/os_error.hpp"

namespace orlesk::platform {

// The result of CloseHandle is ignored because close is noexcept and has no way to report a
// failure.
void OsHandleTraits::close(void* handle) noexcept { ::CloseHandle(handle); }

Result<std::size_t> FileHandle::read(std::span<char> buffer) {
  DWORD got = 0;
  // ReadFile takes a DWORD count, so one call reads at most 0x7fffffff bytes, and a larger span
  // gets a short count back.
  DWORD want = buffer.size() > 0x7fffffff ? 0x7fffffff : static_cast<DWORD>(buffer.size());
  if (!::ReadFile(native(), buffer.data(), want, &got, nullptr)) {
    DWORD code = ::GetLastError();
    // A closed write end (broken pipe) or end of file is returned as a read of 0 bytes rather than
    // as an error.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return std::size_t{0};
    return os_error(code);
  }
  return static_cast<std::size_t>(got);
}

Result<std::size_t> FileHandle::available() const {
  DWORD waiting = 0;
  // PeekNamedPipe counts the waiting bytes without removing them, and a broken pipe counts as 0
  // waiting.
  if (!::PeekNamedPipe(native(), nullptr, 0, nullptr, &waiting, nullptr)) {
    DWORD code = ::GetLastError();
    if (code == ERROR_BROKEN_PIPE) return std::size_t{0};
    return win32::last_error(code);
  }
  return static_cast<std::size_t>(waiting);
}

Status FileHandle::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    DWORD want = bytes.size() > 0x7fffffff ? 0x7fffffff : static_cast<DWORD>(bytes.size());
    if (!::WriteFile(native(), bytes.data(), want, &put, nullptr)) return os_error(::GetLastError());
    // WriteFile may take fewer bytes than asked, so the written prefix is dropped and the rest
    // retried. For example, 3 GiB goes as 2147483647 bytes and then 1073741825.
    bytes.remove_prefix(put);
  }
  return {};
}

Result<Pipe> make_pipe() {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  // Null security attributes leave both ends non-inheritable.
  if (!::CreatePipe(&read, &write, nullptr, 0)) return os_error(::GetLastError());
  return Pipe{FileHandle(read), FileHandle(write)};
}

}  // namespace orlesk::platform
