// How the user's editor command is started with a folder: through the platform's command
// interpreter, which reads the editor command (the user's own), never the folder name.
#pragma once

#include <string_view>

#include "platform/process.hpp"

namespace orlesk::platform {

// Process options that run `command` (already trimmed) with `folder` as its last argument,
// in `folder`, with null standard streams.
// POSIX: /bin/sh -c '<command> "$1"' sh <folder>: the shell interprets the command, and the
//   folder arrives as one argument whatever characters it holds ($(...), quotes, spaces).
// Windows: the raw line cmd /C <command> "<folder>" without a console window (a Windows
//   path cannot hold a double quote, so the folder stays one quoted argument).
ProcessOptions editor_process_options(std::string_view command, std::string_view folder);

}  // namespace orlesk::platform
