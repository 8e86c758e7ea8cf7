// Windows: atomic replace through a temporary file in the same folder, FlushFileBuffers and
// MoveFileExW(REPLACE_EXISTING | WRITE_THROUGH).
#include "platform/files.hpp"

#include <windows.h>

#include <random>

#include "platform/file_handle.hpp"
#include "platform/os_error.hpp"

namespace orlesk::platform {

namespace {

// The temporary file: deleted again unless committed (moved over the target).
class TempFile {
 public:
  TempFile() = default;
  ~TempFile() {
    handle_.reset();
    if (!path_.empty() && !committed_) ::DeleteFileW(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  std::wstring path_;
  OsHandle handle_;
  bool committed_ = false;
};

}  // namespace

Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes, NewFileAccess) {
  std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(L".");
  std::wstring target = path.wstring();
  std::random_device random;
  TempFile temp;
  for (int attempt = 0; attempt < 16 && !temp.handle_; ++attempt) {
    std::wstring candidate =
        (dir / (L"." + path.filename().wstring() + L".orlesk-" + std::to_wstring(random()))).wstring();
    // CREATE_NEW: never open a file someone else made under that name.
    HANDLE h = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      temp.handle_.reset(h);
      temp.path_ = candidate;
    } else if (::GetLastError() != ERROR_FILE_EXISTS) {
      return path_error(::GetLastError(), path);
    }
  }
  if (!temp.handle_) return path_error(ERROR_FILE_EXISTS, path);

  while (!bytes.empty()) {
    DWORD put = 0;
    DWORD want = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    if (!::WriteFile(temp.handle_.get(), bytes.data(), want, &put, nullptr)) return path_error(::GetLastError(), path);
    bytes.remove_prefix(put);
  }
  if (!::FlushFileBuffers(temp.handle_.get())) return path_error(::GetLastError(), path);
  temp.handle_.reset();

  // Keep the old file's read-only/hidden/system bits off the way of the replace but carry its
  // other attributes over, as an in-place save would.
  DWORD old_attributes = ::GetFileAttributesW(target.c_str());
  if (old_attributes != INVALID_FILE_ATTRIBUTES) {
    DWORD keep = old_attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (keep != 0) ::SetFileAttributesW(temp.path_.c_str(), keep);
  }
  if (!::MoveFileExW(temp.path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return path_error(::GetLastError(), path);
  }
  temp.committed_ = true;
  return {};
}

// The per-user folders this is used for (%APPDATA%) are already closed to other users.
Status create_private_folder(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return path_error(path, ec.message(), ec.value());
  return {};
}

}  // namespace orlesk::platform
