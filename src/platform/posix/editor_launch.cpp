// POSIX: the editor command runs in /bin/sh with the folder passed as positional argument $1.
#include "platform/editor_launch.hpp"

#include "platform/paths.hpp"

namespace orlesk::platform {

ProcessOptions editor_process_options(std::string_view command, std::string_view folder) {
  ProcessOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", std::string(command) + " \"$1\"", "sh", std::string(folder)};
  options.cwd = path_from_utf8(folder);
  options.stdin_mode = Stdio::Null;
  options.stdout_mode = Stdio::Null;
  options.stderr_mode = Stdio::Null;
  return options;
}

}  // namespace orlesk::platform
