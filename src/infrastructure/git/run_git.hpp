// Running the git program: the only way in which the core changes a repository.
#pragma once

#include <string>
#include <vector>

#include "domain/common/result.hpp"

namespace orlesk::git {

// Runs `git` (found through the search path) with exactly `args` in `workdir`, with the
// application's environment plus GIT_TERMINAL_PROMPT=0, standard input empty and both
// outputs captured; waits for it without a time limit. Success when it exits with 0.
// Failure message, in order of preference: git's trimmed standard error, its trimmed standard
// output, or "git <args joined by spaces> failed"; when git cannot be started at all, the
// operating system's text. Blocks: call it from a worker thread.
Status run_git(const std::string& workdir, const std::vector<std::string>& args);

}  // namespace orlesk::git
