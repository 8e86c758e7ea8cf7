// This program's own file, and handing the process over to a sibling program (the desktop
// window is a program of its own, so that the others need not load GTK and WebKitGTK).
#pragma once

#include <filesystem>

#include "domain/common/result.hpp"

namespace orlesk::platform {

// The running program's file, with links resolved.
Result<std::filesystem::path> own_program();

// Replaces this process with `program` run with `argv` (argv[0] first, ended by a null), with
// the same process id, environment and standard streams. Returns only when that failed, with
// the reason; on Windows always (there it is not offered).
Status run_instead(const std::filesystem::path& program, char* const* argv);

}  // namespace orlesk::platform
