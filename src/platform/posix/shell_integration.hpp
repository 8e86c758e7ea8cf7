// POSIX: start-up files of our own for bash and zsh that run the user's own files first and
// then print the marks that tell when a command starts and when it ended, with its status.
#pragma once

#include <filesystem>

#include "platform/pty.hpp"

namespace orlesk::platform::detail {

// Points `command` (the user's shell, interactive) at our start-up files below `dir` (0700),
// written there afresh (0600) for this shell. Only bash and zsh are known; any
// other shell, ORLESK_SHELL_INTEGRATION=0 in the environment, or files that cannot be written
// leave the command as it is.
void add_shell_integration(PtyCommand& command, const std::filesystem::path& dir);

}  // namespace orlesk::platform::detail
