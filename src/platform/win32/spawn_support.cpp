// Windows: environment blocks and PATH lookup for CreateProcessW.
#include "platform/win32/spawn_support.hpp"

#include <windows.h>

#include <algorithm>

#include "platform/win32/wide.hpp"

namespace orlesk::platform::win32 {

namespace {

std::wstring_view name_of(std::wstring_view entry) {
  // A leading '=' belongs to the name (the hidden "=C:=C:\dir" entries).
  std::size_t eq = entry.find(L'=', 1);
  return entry.substr(0, eq == std::wstring_view::npos ? entry.size() : eq);
}

bool same_name(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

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
  if (list.empty()) block += L'\0';
  block += L'\0';
  return block;
}

Result<std::wstring> find_program(std::string_view program) {
  std::wstring name = widen(program);
  if (name.find_first_of(L"\\/") != std::wstring::npos) return name;

  std::vector<std::wstring> names;
  std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) names.push_back(name);
  names.push_back(name + L".exe");
  names.push_back(name + L".com");

  DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(size, L'\0');
  if (size > 0) path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), size));
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring dir = path.substr(start, end - start);
    if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') dir = dir.substr(1, dir.size() - 2);
    if (!dir.empty()) {
      if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
      for (const auto& candidate : names) {
        std::wstring full = dir + candidate;
        DWORD attributes = ::GetFileAttributesW(full.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return full;
      }
    }
    start = end + 1;
  }
  return last_error(ERROR_FILE_NOT_FOUND);
}

Result<AttributeList> AttributeList::create(DWORD count) {
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, count, 0, &size);
  AttributeList list;
  list.storage_ = std::make_unique<char[]>(size);
  if (!::InitializeProcThreadAttributeList(list.get(), count, 0, &size)) {
    DWORD code = ::GetLastError();
    list.storage_.reset();
    return last_error(code);
  }
  return list;
}

AttributeList::~AttributeList() {
  if (storage_) ::DeleteProcThreadAttributeList(get());
}

Status AttributeList::update(DWORD_PTR attribute, void* value, SIZE_T size) {
  if (!::UpdateProcThreadAttribute(get(), 0, attribute, value, size, nullptr, nullptr)) {
    return last_error(::GetLastError());
  }
  return {};
}

}  // namespace orlesk::platform::win32
