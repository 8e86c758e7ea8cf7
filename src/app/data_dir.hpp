// The per-user data folder: $XDG_DATA_HOME/com.orlesk.app (default ~/.local/share/...) on
// Linux, %APPDATA%\com.orlesk.app on Windows.
#pragma once

#include <filesystem>

#include "domain/common/result.hpp"

namespace orlesk::app {

std::filesystem::path default_data_dir();

// Makes `dir` ready for the program's files: created, readable by the user only, where it is
// missing (an existing folder keeps its mode). Every entry point calls this once, before
// anything is written there. The error names the folder.
Status prepare_data_dir(const std::filesystem::path& dir);

}  // namespace orlesk::app
