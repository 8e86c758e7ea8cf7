// Windows: atomic replace through a temporary file in the same folder, FlushFileBuffers and
// MoveFileExW(REPLACE_EXISTING | WRITE_THROUGH); the system's text from FormatMessageW.
#include "platform/files.hpp"

#include <windows.h>

#include <random>

#include "platform/win32/wide.hpp"

namespace orlesk::platform {

std::string system_error_text(int code) {
  wchar_t* buffer = nullptr;
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  if (text.empty()) return "System error " + std::to_string(code);
  return win32::narrow(text);
}

namespace {

class TempFile {
 public:
  TempFile() = default;
  ~TempFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    if (!path_.empty() && !committed_) ::DeleteFileW(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  std::wstring path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool committed_ = false;
};

}  // namespace

Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(L".");
  std::wstring target = path.wstring();
  std::random_device random;
  TempFile temp;
  for (int attempt = 0; attempt < 16 && temp.handle_ == INVALID_HANDLE_VALUE; ++attempt) {
    std::wstring candidate =
        (dir / (L"." + path.filename().wstring() + L".orlesk-" + std::to_wstring(random()))).wstring();
    // CREATE_NEW: never open a file someone else made under that name.
    HANDLE h = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      temp.handle_ = h;
      temp.path_ = candidate;
    } else if (::GetLastError() != ERROR_FILE_EXISTS) {
      return win32::last_error(::GetLastError());
    }
  }
  if (temp.handle_ == INVALID_HANDLE_VALUE) return win32::last_error(ERROR_FILE_EXISTS);

  while (!bytes.empty()) {
    DWORD put = 0;
    DWORD want = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    if (!::WriteFile(temp.handle_, bytes.data(), want, &put, nullptr)) return win32::last_error(::GetLastError());
    bytes.remove_prefix(put);
  }
  if (!::FlushFileBuffers(temp.handle_)) return win32::last_error(::GetLastError());
  ::CloseHandle(temp.handle_);
  temp.handle_ = INVALID_HANDLE_VALUE;

  // Keep the old file's read-only/hidden/system bits off the way of the replace but carry its
  // other attributes over, as an in-place save would.
  DWORD old_attributes = ::GetFileAttributesW(target.c_str());
  if (old_attributes != INVALID_FILE_ATTRIBUTES) {
    DWORD keep = old_attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (keep != 0) ::SetFileAttributesW(temp.path_.c_str(), keep);
  }
  if (!::MoveFileExW(temp.path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return win32::last_error(::GetLastError());
  }
  temp.committed_ = true;
  return {};
}

}  // namespace orlesk::platform
