// Windows: the editor command runs through cmd /C with the folder in double quotes, the
// command line handed over exactly as written.
#include "platform/editor_launch.hpp"

#include "platform/paths.hpp"

namespace orlesk::platform {

ProcessOptions editor_process_options(std::string_view command, std::string_view folder) {
  ProcessOptions options;
  options.program = "cmd";
  options.raw_command_line = "cmd /C " + std::string(command) + " \"" + std::string(folder) + "\"";
  options.cwd = path_from_utf8(folder);
  options.stdin_mode = Stdio::Null;
  options.stdout_mode = Stdio::Null;
  options.stderr_mode = Stdio::Null;
  options.no_window = true;
  return options;
}

}  // namespace orlesk::platform
