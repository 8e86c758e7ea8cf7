// Opening a project folder in the user's editor: start the editor command, watch it for a
// few seconds to report an immediate failure, then let it run on its own.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::editor {

struct EditorWatch {
  std::chrono::milliseconds grace{3000};  // how long an early exit is reported
  std::chrono::milliseconds poll{50};
};

// Runs the editor command (the user's own, interpreted by the platform's shell) with `folder`
// as its last argument and working directory. Exit points:
//   "{folder} is not a folder"; "Set an editor command in Settings" (blank command);
//   "Could not start the editor: <system text>"; the system's text when the exit query fails;
//   within the grace period: success on exit code 0, "Could not find `{name}`. Check the
//   editor command in Settings." on 127 or 9009, "`{name}` exited with code {code}" otherwise;
//   success when still running after it (a detached thread then waits for the process).
// Blocks for up to the grace period: call it from a blocking-pool thread.
Status open_in_editor(std::string_view folder, std::string_view command, const EditorWatch& watch = {});

}  // namespace orlesk::editor
