// Windows: FileHandle over a HANDLE; pipes are anonymous and not inheritable.
#include "platform/file_handle.hpp"

#include <windows.h>

#include <utility>

#include "platform/win32/wide.hpp"

namespace orlesk::platform {

namespace {

NativeHandle normalise(NativeHandle h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }

}  // namespace

FileHandle::FileHandle() noexcept : handle_(nullptr) {}
FileHandle::FileHandle(NativeHandle handle) noexcept : handle_(normalise(handle)) {}
FileHandle::FileHandle(FileHandle&& other) noexcept : handle_(other.release()) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.release();
  }
  return *this;
}

FileHandle::~FileHandle() { close(); }

bool FileHandle::valid() const noexcept { return handle_ != nullptr; }

NativeHandle FileHandle::release() noexcept { return std::exchange(handle_, nullptr); }

void FileHandle::close() noexcept {
  if (handle_ != nullptr) ::CloseHandle(handle_);
  handle_ = nullptr;
}

Result<std::size_t> FileHandle::read(std::span<char> buffer) {
  DWORD got = 0;
  DWORD want = buffer.size() > 0x7fffffff ? 0x7fffffff : static_cast<DWORD>(buffer.size());
  if (!::ReadFile(handle_, buffer.data(), want, &got, nullptr)) {
    DWORD code = ::GetLastError();
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return std::size_t{0};
    return win32::last_error(code);
  }
  return static_cast<std::size_t>(got);
}

Result<std::size_t> FileHandle::available() const {
  DWORD waiting = 0;
  if (!::PeekNamedPipe(handle_, nullptr, 0, nullptr, &waiting, nullptr)) {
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
    if (!::WriteFile(handle_, bytes.data(), want, &put, nullptr)) return win32::last_error(::GetLastError());
    bytes.remove_prefix(put);
  }
  return {};
}

Result<Pipe> make_pipe() {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, nullptr, 0)) return win32::last_error(::GetLastError());
  return Pipe{FileHandle(read), FileHandle(write)};
}

}  // namespace orlesk::platform
