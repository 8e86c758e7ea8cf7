// Windows: UTF-8 <-> UTF-16 conversion.
#pragma once

#include <string>
#include <string_view>

namespace orlesk::platform::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace orlesk::platform::win32
