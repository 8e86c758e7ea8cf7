// The per-user data folder: $XDG_DATA_HOME/com.orlesk.app (default ~/.local/share/...) on
// Linux, %APPDATA%\com.orlesk.app on Windows.
#pragma once

#include <filesystem>

namespace orlesk::app {

std::filesystem::path default_data_dir();

}  // namespace orlesk::app
