// The per-user data folder: $XDG_DATA_HOME/com.orlesk.app (default ~/.local/share/...) on
// Linux, %APPDATA%\com.orlesk.app on Windows.
#pragma once

#include <filesystem>

#include "domain/common/result.hpp"

namespace orlesk::app {

std::filesystem::path default_data_dir();

// Makes `dir` ready before anything is kept there: created for the user only (0700 whatever
// the umask), or, where it exists, tightened to 0700 when others may write to it. A folder of
// another user is refused, with a message naming it. The host core calls this once, before
// anything is written there: the shells' start-up files live there, and whoever can change
// them runs code as the user.
Status prepare_data_dir(const std::filesystem::path& dir);

}  // namespace orlesk::app
