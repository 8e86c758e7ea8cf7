// Windows: the common item dialog (IFileOpenDialog), with FOS_PICKFOLDERS for folders.
#include "platform/file_dialog.hpp"

#include <windows.h>
#include <shobjidl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/os_error.hpp"

namespace orlesk::platform {

namespace {

// Two passes: the first sizes the output, the second fills it. Empty or undecodable input gives an
// empty string, since n is 0 on failure.
std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// Releases the interface instead of deleting it, so each ComPtr owns exactly one reference.
struct ComRelease {
  void operator()(IUnknown* object) const noexcept {
    if (object != nullptr) object->Release();
  }
};
template <class T>
using ComPtr = std::unique_ptr<T, ComRelease>;

// Keeps COM initialised on this thread for the life of the object.
class ComScope {
 public:
  // S_FALSE (a thread already initialised) counts as SUCCEEDED and is balanced by CoUninitialize.
  // A failure such as a different apartment model is not balanced.
  ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT result_;
};

Error com_error(HRESULT hr) { return os_error(static_cast<int>(hr)); }

}  // namespace

Result<DialogChoice> show_open_dialog(const OpenDialogOptions& options) {
  ComScope com;
  IFileOpenDialog* raw = nullptr;
  HRESULT hr = ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&raw));
  // A dialog that cannot be created answers a default-constructed DialogChoice, not an error.
  if (FAILED(hr)) return DialogChoice{};
  ComPtr<IFileOpenDialog> dialog(raw);

  FILEOPENDIALOGOPTIONS flags = 0;
  // When the current flags cannot be read, the dialog keeps its own defaults rather than getting
  // flags built from zero.
  if (SUCCEEDED(dialog->GetOptions(&flags))) {
    flags |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
    flags |= options.directory ? FOS_PICKFOLDERS : FOS_FILEMUSTEXIST;
    dialog->SetOptions(flags);
  }
  if (!options.title.empty()) dialog->SetTitle(widen(options.title).c_str());

  // The spec strings must outlive SetFileTypes, which copies them.
  std::vector<std::wstring> names;
  std::vector<std::wstring> patterns;
  // Filters without extensions are skipped. Names and patterns are pushed together so that index i
  // matches in both; {"png","jpg"} gives "*.png;*.jpg".
  for (const auto& filter : options.filters) {
    std::wstring pattern;
    for (const auto& ext : filter.extensions) pattern += (pattern.empty() ? L"*." : L";*.") + widen(ext);
    if (pattern.empty()) continue;
    names.push_back(widen(filter.name));
    patterns.push_back(std::move(pattern));
  }
  // Picking folders sets no file types.
  if (!options.directory && !names.empty()) {
    std::vector<COMDLG_FILTERSPEC> specs;
    for (std::size_t i = 0; i < names.size(); ++i) specs.push_back({names[i].c_str(), patterns[i].c_str()});
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
  }

  hr = dialog->Show(nullptr);
  // Cancelling is an ordinary answer, not an error.
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return DialogChoice{DialogChoice::Kind::kCancelled, {}};
  if (FAILED(hr)) return com_error(hr);

  IShellItem* item_raw = nullptr;
  hr = dialog->GetResult(&item_raw);
  if (FAILED(hr)) return com_error(hr);
  ComPtr<IShellItem> item(item_raw);
  PWSTR path = nullptr;
  hr = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
  if (FAILED(hr)) return com_error(hr);
  // Copied into the path before the shell-allocated buffer is freed.
  std::filesystem::path chosen(path);
  ::CoTaskMemFree(path);
  return DialogChoice{DialogChoice::Kind::kChosen, chosen};
}

std::filesystem::path home_folder() {
  // An unset or empty USERPROFILE gives an empty path.
  if (const wchar_t* profile = ::_wgetenv(L"USERPROFILE"); profile != nullptr && *profile != L'\0') return profile;
  return {};
}

}  // namespace orlesk::platform
