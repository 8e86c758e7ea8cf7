// Windows: reading the machine and user Environment keys.
#include "platform/win32/registry_environment.hpp"

#include <windows.h>

#include <utility>
#include <vector>

#include "platform/win32/registry_key.hpp"

namespace orlesk::platform::win32 {

namespace {

// One string value read from a registry key; expand is set for REG_EXPAND_SZ, so the caller
// expands its %NAME% references before storing the value.
struct Value {
  std::wstring name;
  std::wstring data;
  bool expand = false;
};

// Returns the key's REG_SZ and REG_EXPAND_SZ values in enumeration order. A key that cannot be
// opened or queried gives an empty vector, and values that fail to enumerate or have other types
// are skipped.
std::vector<Value> read_key(HKEY root, const wchar_t* path) {
  std::vector<Value> values;
  HKEY raw = nullptr;
  if (::RegOpenKeyExW(root, path, 0, KEY_READ, &raw) != ERROR_SUCCESS) return values;
  // RegistryKey owns the handle, so the key is closed on every return path below.
  RegistryKey key(raw);
  DWORD count = 0;
  DWORD max_name = 0;
  DWORD max_data = 0;
  if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &max_name, &max_data,
                         nullptr, nullptr) == ERROR_SUCCESS) {
    // max_name counts characters without the terminator, so the +1 leaves room for the NUL that
    // RegEnumValueW writes. Both buffers are sized once and reused for every value.
    std::wstring name(max_name + 1, L'\0');
    std::vector<BYTE> data(max_data + sizeof(wchar_t));
    for (DWORD i = 0; i < count; ++i) {
      // These lengths are in/out arguments: RegEnumValueW overwrites them with the value's actual
      // lengths, so they are reset to the full buffer sizes on each pass.
      DWORD name_len = static_cast<DWORD>(name.size());
      DWORD data_len = static_cast<DWORD>(data.size());
      DWORD type = 0;
      if (::RegEnumValueW(key.get(), i, name.data(), &name_len, nullptr, &type, data.data(), &data_len) !=
          ERROR_SUCCESS) {
        continue;
      }
      if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
      // data_len is in bytes, so dividing by sizeof(wchar_t) gives characters. For example, "C:\x"
      // stored with its terminator is 10 bytes, which is 5 characters; the loop below then strips
      // the trailing NULs.
      std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data_len / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      values.push_back({std::wstring(name.data(), name_len), std::move(text), type == REG_EXPAND_SZ});
    }
  }
  return values;
}

// Returns the first entry whose name matches without regard to case. The '=' is searched from
// index 1, so a leading '=' stays part of the name, as name_of does in spawn_support; entries with
// no such '=' are skipped.
const std::wstring* find(const EnvironmentList& list, std::wstring_view name) {
  for (const auto& entry : list) {
    std::size_t eq = entry.find(L'=', 1);
    if (eq == std::wstring::npos) continue;
    std::wstring_view entry_name(entry.data(), eq);
    if (::CompareStringOrdinal(entry_name.data(), static_cast<int>(entry_name.size()), name.data(),
                               static_cast<int>(name.size()), TRUE) == CSTR_EQUAL) {
      return &entry;
    }
  }
  return nullptr;
}

// An absent variable and an empty one both give an empty string, which is why expand calls find
// before using this.
std::wstring value_of(const EnvironmentList& list, std::wstring_view name) {
  const std::wstring* entry = find(list, name);
  return entry ? entry->substr(entry->find(L'=', 1) + 1) : std::wstring();
}

// %NAME% replaced by NAME's value in `list`; unknown names stay as written.
std::wstring expand(const std::wstring& text, const EnvironmentList& list) {
  std::wstring out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t open = text.find(L'%', i);
    if (open == std::wstring::npos) break;
    std::size_t close = text.find(L'%', open + 1);
    if (close == std::wstring::npos) break;
    out.append(text, i, open - i);
    std::wstring name = text.substr(open + 1, close - open - 1);
    // Example: "%SystemRoot%\x" with SystemRoot=C:\Windows gives "C:\Windows\x". For an unknown or
    // empty name, only the opening '%' is copied and scanning resumes after it, so "%A%B%" with
    // only B known gives "%A" followed by B's value, and "%%" stays "%%".
    if (!name.empty() && find(list, name) != nullptr) {
      out += value_of(list, name);
      i = close + 1;
    } else {
      out += L'%';
      i = open + 1;
    }
  }
  // Also copies the tail that was left when no closing '%' was found.
  out.append(text, i, std::wstring::npos);
  return out;
}

// The comparison is ordinal and ignores case, so "PATH" and "path" match too.
bool is_path(std::wstring_view name) {
  return ::CompareStringOrdinal(name.data(), static_cast<int>(name.size()), L"Path", 4, TRUE) == CSTR_EQUAL;
}

}  // namespace

EnvironmentList registry_refreshed_environment() {
  EnvironmentList list = current_environment();
  auto machine = read_key(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment");
  auto user = read_key(HKEY_CURRENT_USER, L"Environment");
  std::wstring machine_path;
  for (const auto& v : machine) {
    // Expansion uses the list as built so far: machine values are applied first, so user values
    // can refer to them.
    std::wstring data = v.expand ? expand(v.data, list) : v.data;
    if (is_path(v.name)) machine_path = data;
    set_variable(list, v.name, data);
  }
  for (const auto& v : user) {
    std::wstring data = v.expand ? expand(v.data, list) : v.data;
    // Example: a machine Path of "C:\A" and a user Path of "C:\B" give "C:\A;C:\B". If the machine
    // key had no Path, the user's value is used on its own.
    if (is_path(v.name) && !machine_path.empty()) data = machine_path + L";" + data;
    set_variable(list, v.name, data);
  }
  return list;
}

}  // namespace orlesk::platform::win32
