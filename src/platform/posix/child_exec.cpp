// POSIX: preparing an exec before fork() and reporting the child's exec failure to the parent.
#include "platform/posix/child_exec.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/os_error.hpp"
#include "platform/own_environment.hpp"
#include "platform/program_path.hpp"

extern char** environ;

namespace orlesk::platform::detail {

namespace {

std::string env_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

ExecPlan make_exec_plan(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<std::pair<std::string, std::string>>& env,
                        const std::filesystem::path& cwd, const std::string& argv0) {
  ExecPlan plan;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    if (is_own_variable(env_name(entry))) continue;  // this process's own, not the child's
    bool replaced = false;
    for (const auto& [name, value] : env) replaced = replaced || env_name(entry) == name;
    if (!replaced) plan.env_text.push_back(std::move(entry));
  }
  for (const auto& [name, value] : env) plan.env_text.push_back(name + "=" + value);

  if (program.find('/') != std::string::npos) {
    plan.candidates.push_back(program);
  } else if (!program.empty()) {
    for (const auto& candidate : program_candidates(program)) plan.candidates.push_back(candidate.string());
  }

  plan.argv_text.push_back(argv0.empty() ? program : argv0);
  for (const auto& a : args) plan.argv_text.push_back(a);
  plan.cwd = cwd.empty() ? std::string() : cwd.string();
  for (auto& a : plan.argv_text) plan.argv.push_back(a.data());
  plan.argv.push_back(nullptr);
  for (auto& e : plan.env_text) plan.envp.push_back(e.data());
  plan.envp.push_back(nullptr);
  return plan;
}

namespace {

[[noreturn]] void report_and_exit(int error_fd, int code) noexcept {
  ssize_t ignored = ::write(error_fd, &code, sizeof code);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

void exec_in_child(const ExecPlan& plan, int error_fd) noexcept {
  // Dispositions set to "ignore" and the blocked mask survive exec; the child starts clean.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU}) {
    ::sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

#ifdef __linux__
  // Descriptors other helpers opened without close-on-exec must not leak into the child.
  if (error_fd > 3) ::close_range(3, static_cast<unsigned>(error_fd) - 1, 0);
  ::close_range(static_cast<unsigned>(error_fd) + 1, ~0U, 0);
#endif

  if (!plan.cwd.empty() && ::chdir(plan.cwd.c_str()) != 0) report_and_exit(error_fd, -errno);
  if (plan.candidates.empty()) report_and_exit(error_fd, ENOENT);
  int first_error = 0;
  for (const auto& candidate : plan.candidates) {
    ::execve(candidate.c_str(), plan.argv.data(), plan.envp.data());
    // As execvp does: keep looking after a candidate that cannot be run, report the first
    // permission problem over a later "not found".
    if (first_error == 0 || first_error == ENOENT) first_error = errno;
  }
  report_and_exit(error_fd, first_error == 0 ? ENOENT : first_error);
}

Status await_exec(FileHandle& error_read, const ExecPlan& plan) {
  int code = 0;
  std::size_t got = 0;
  while (got < sizeof code) {
    auto n = error_read.read({reinterpret_cast<char*>(&code) + got, sizeof code - got});
    if (!n) return std::move(n).error();
    if (*n == 0) break;
    got += *n;
  }
  if (got == 0) return {};  // closed by exec: the program runs
  if (got < sizeof code) return make_error("The child process failed before it could start");
  if (code < 0) return path_error(-code, plan.cwd);
  return os_error(code);
}

}  // namespace orlesk::platform::detail
