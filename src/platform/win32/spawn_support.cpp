// Windows: environment blocks and PATH lookup for CreateProcessW.
#include "platform/win32/spawn_support.hpp"

#include <windows.h>

#include <algorithm>

#include "platform/os_error.hpp"
#include "platform/program_path.hpp"
#include "platform/win32/wide.hpp"

namespace orlesk::platform::win32 {

namespace {

// Example: "Path=x" gives "Path", "=C:=C:\dir" gives "=C:", and an entry without '=' is its own
// name.
std::wstring_view name_of(std::wstring_view entry) {
  // A leading '=' belongs to the name (the hidden "=C:=C:\dir" entries).
  std::size_t eq = entry.find(L'=', 1);
  return entry.substr(0, eq == std::wstring_view::npos ? entry.size() : eq);
}

// The comparison is ordinal and ignores case, independent of the user's locale.
bool same_name(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

// The block is a run of NUL-terminated strings that ends with an empty one. Each string is copied
// before the block is freed, and a null block gives an empty list.
EnvironmentList current_environment() {
  EnvironmentList list;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return list;
  for (const wchar_t* p = block; *p != L'\0';) {
    std::wstring entry(p);
    p += entry.size() + 1;
    list.push_back(std::move(entry));
  }
  ::FreeEnvironmentStringsW(block);
  return list;
}

// Replaces the first entry with the same name in place, so its position is kept; otherwise the
// entry is appended.
void set_variable(EnvironmentList& list, std::wstring_view name, std::wstring_view value) {
  std::wstring entry = std::wstring(name) + L"=" + std::wstring(value);
  for (auto& existing : list) {
    if (same_name(name_of(existing), name)) {
      existing = std::move(entry);
      return;
    }
  }
  list.push_back(std::move(entry));
}

void set_variables(EnvironmentList& list, const std::vector<std::pair<std::string, std::string>>& vars) {
  for (const auto& [name, value] : vars) set_variable(list, widen(name), widen(value));
}

// The list is taken by value, so sorting leaves the caller's copy untouched. stable_sort keeps
// entries with equal names in their existing order.
std::wstring environment_block(EnvironmentList list) {
  std::stable_sort(list.begin(), list.end(), [](const std::wstring& a, const std::wstring& b) {
    auto na = name_of(a);
    auto nb = name_of(b);
    return ::CompareStringOrdinal(na.data(), static_cast<int>(na.size()), nb.data(), static_cast<int>(nb.size()),
                                  TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& entry : list) {
    block += entry;
    block += L'\0';
  }
  // Without this, an empty list would end with a single NUL. Example: an empty list gives "\0\0",
  // and ["A=1"] gives "A=1\0\0".
  if (list.empty()) block += L'\0';
  block += L'\0';
  return block;
}

Result<std::wstring> find_program(std::string_view program) {
  // Any slash or backslash counts as a path, which is returned widened and unchecked. Otherwise
  // the first candidate is used, and ERROR_FILE_NOT_FOUND is returned when there is none.
  if (program.find_first_of("\\/") != std::string_view::npos) return widen(program);
  auto candidates = program_candidates(program);
  if (candidates.empty()) return os_error(ERROR_FILE_NOT_FOUND);
  return candidates.front().wstring();
}

// The first call only reports the needed size for count attributes. The list is then allocated and
// initialized in that storage.
Result<AttributeList> AttributeList::create(DWORD count) {
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, count, 0, &size);
  AttributeList list;
  list.storage_ = std::make_unique<char[]>(size);
  if (!::InitializeProcThreadAttributeList(list.get(), count, 0, &size)) {
    DWORD code = ::GetLastError();
    // Clearing storage_ keeps the destructor from calling DeleteProcThreadAttributeList on a list
    // that was never initialized.
    list.storage_.reset();
    return os_error(code);
  }
  return list;
}

AttributeList::~AttributeList() {
  // A moved-from or failed list has null storage and is skipped.
  if (storage_) ::DeleteProcThreadAttributeList(get());
}

Status AttributeList::update(DWORD_PTR attribute, void* value, SIZE_T size) {
  if (!::UpdateProcThreadAttribute(get(), 0, attribute, value, size, nullptr, nullptr)) {
    return os_error(::GetLastError());
  }
  return {};
}

}  // namespace orlesk::platform::win32
