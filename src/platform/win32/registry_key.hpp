// Windows: the owner of an open registry key.
#pragma once

#include <windows.h>

#include "platform/unique_handle.hpp"

namespace orlesk::platform::win32 {

struct RegistryKeyTraits {
  using type = HKEY;
  static type empty() noexcept { return nullptr; }
  static bool valid(type key) noexcept { return key != nullptr; }
  static void close(type key) noexcept { ::RegCloseKey(key); }
};

using RegistryKey = UniqueHandle<RegistryKeyTraits>;

}  // namespace orlesk::platform::win32
