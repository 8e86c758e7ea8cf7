// run_git on top of the platform's process layer.
#include "infrastructure/git/run_git.hpp"

#include <string_view>

#include "domain/common/ascii.hpp"
#include "domain/common/utf8.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace orlesk::git {

namespace {

std::string trimmed(std::string_view text) { return std::string(ascii::trim(text)); }

}  // namespace

Status run_git(const std::string& workdir, const std::vector<std::string>& args) {
  platform::ProcessOptions options;
  options.program = "git";
  options.args = args;
  options.cwd = platform::path_from_utf8(workdir);
  // GIT_TERMINAL_PROMPT=0 makes git fail instead of asking for credentials, which matters because
  // the wait has no time limit.
  options.env = {{"GIT_TERMINAL_PROMPT", "0"}};
  auto run = platform::run_captured(std::move(options));
  // When git cannot be started, the process layer's error passes on unchanged.
  if (!run) return std::move(run).error();
  if (run->exit_code == 0) return {};

  // A standard error that is empty after trimming falls through to standard output. For args
  // {"fetch", "origin"} with both empty, the message is "git fetch origin failed".
  if (auto err = trimmed(utf8_lossy(run->err)); !err.empty()) return make_error(std::move(err));
  if (auto out = trimmed(utf8_lossy(run->out)); !out.empty()) return make_error(std::move(out));
  std::string message = "git";
  for (const auto& a : args) message += " " + a;
  return make_error(message + " failed");
}

}  // namespace orlesk::git
