// Windows: UTF-8 <-> UTF-16 conversion and the system's text for an error code.
#pragma once

#include <string>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::platform::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
// The error for GetLastError()'s `code`, with FormatMessage's text.
Error last_error(unsigned long code);

}  // namespace orlesk::platform::win32
