// Windows: what starting a child needs beyond CreateProcessW itself: finding the program on
// PATH, writing an environment block, the attribute list.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/common/result.hpp"

namespace orlesk::platform::win32 {

// Entries "NAME=value"; names compare without regard to case.
using EnvironmentList = std::vector<std::wstring>;

// This process's environment.
EnvironmentList current_environment();
// Sets `name` to `value`, replacing an entry of the same name.
void set_variable(EnvironmentList& list, std::wstring_view name, std::wstring_view value);
void set_variables(EnvironmentList& list, const std::vector<std::pair<std::string, std::string>>& vars);
// A CREATE_UNICODE_ENVIRONMENT block: entries sorted by name without regard to case, each
// ended by a NUL, the whole ended by one more.
std::wstring environment_block(EnvironmentList list);

// The full path of `program`: as given when it holds a path separator, else the first of its
// program_candidates (only absolute PATH folders are searched).
Result<std::wstring> find_program(std::string_view program);

// Owner of a PROC_THREAD_ATTRIBUTE_LIST for STARTUPINFOEXW. Values handed to update() must
// outlive the list's use in CreateProcessW.
class AttributeList {
 public:
  static Result<AttributeList> create(DWORD count);
  AttributeList(AttributeList&& other) noexcept = default;
  AttributeList& operator=(AttributeList&& other) noexcept = default;
  ~AttributeList();
  Status update(DWORD_PTR attribute, void* value, SIZE_T size);
  LPPROC_THREAD_ATTRIBUTE_LIST get() const noexcept {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
  }

 private:
  AttributeList() = default;
  std::unique_ptr<char[]> storage_;
};

}  // namespace orlesk::platform::win32
