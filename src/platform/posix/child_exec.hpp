// POSIX: what a forked child needs to exec a program, prepared before fork() so that the
// child only makes async-signal-safe calls, and the close-on-exec pipe that carries a
// failure in the child (chdir, exec) back to the parent as errno.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "domain/common/result.hpp"
#include "platform/file_handle.hpp"

namespace orlesk::platform::detail {

struct ExecPlan {
  std::vector<std::string> candidates;  // full paths to try in order (PATH lookup done here)
  std::vector<std::string> argv_text;
  std::vector<std::string> env_text;    // NAME=value
  std::string cwd;                      // empty: stay
  std::vector<char*> argv;              // pointers into argv_text, null-terminated
  std::vector<char*> envp;              // pointers into env_text, null-terminated
};

// The plan for `program` with `args` (argv[0] is `argv0`, or the program when empty), the
// current environment without this process's own variables (own_environment.hpp) and with
// `env` added, started in `cwd`.
ExecPlan make_exec_plan(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<std::pair<std::string, std::string>>& env,
                        const std::filesystem::path& cwd, const std::string& argv0 = {});

// In the child, after the standard streams are set up: resets signal dispositions and mask,
// closes stray descriptors except `error_fd`, enters the folder and execs. On failure it
// writes errno to `error_fd` (negated when the folder cannot be entered) and ends the child
// with status 127. Async-signal-safe.
[[noreturn]] void exec_in_child(const ExecPlan& plan, int error_fd) noexcept;

// In the parent, after closing its copy of the write end: waits for the child to exec (the
// pipe reaches end of input) or to report an errno. Answers the system's text of that errno,
// after the plan's folder when that was what could not be entered.
Status await_exec(FileHandle& error_read, const ExecPlan& plan);

}  // namespace orlesk::platform::detail
