// Windows: the environment a newly logged-on program would get, refreshed from the registry.
#pragma once

#include "platform/win32/spawn_support.hpp"

namespace orlesk::platform::win32 {

// This process's environment with the machine-wide variables
// (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment) and then the user's
// (HKCU\Environment) laid over it, so that variables set after this program started are
// seen. REG_EXPAND_SZ values are expanded against the list as built so far; the user's Path
// is appended to the machine's, as Windows does at log-on. Keys that cannot be read add
// nothing.
EnvironmentList registry_refreshed_environment();

}  // namespace orlesk::platform::win32
