// POSIX: Process through fork and exec, with the child's start failure sent back over a
// close-on-exec pipe.
#include "platform/process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include "platform/os_error.hpp"
#include "platform/posix/child_exec.hpp"
#include "platform/process_tree.hpp"
#include "platform/tree_watcher.hpp"

namespace orlesk::platform {

namespace {

// Follows the shell convention: a child killed by SIGKILL (9) gives 137. A stopped or otherwise
// ended status gives -1.
int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The child's end (first) and the parent's end (second) of one standard stream.
struct StreamEnds {
  FileHandle child;
  FileHandle parent;
};

// Inherit leaves both ends empty; the child loop below treats that negative descriptor as inherit.
Result<StreamEnds> stream_ends(Stdio mode, bool child_reads) {
  StreamEnds ends;
  if (mode == Stdio::Null) {
    // The close-on-exec flag stays only on this copy; the dup2 copy on 0–2 does not carry it.
    int fd = ::open("/dev/null", (child_reads ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    ends.child = FileHandle(fd);
  } else if (mode == Stdio::Pipe) {
    auto pipe = make_pipe();
    if (!pipe) return std::move(pipe).error();
    // For stdin the child reads and the parent writes; for stdout and stderr it is the other way
    // round.
    ends.child = std::move(child_reads ? pipe->read : pipe->write);
    ends.parent = std::move(child_reads ? pipe->write : pipe->read);
  }
  return ends;
}

}  // namespace

Result<Process> Process::start(const ProcessOptions& options) {
  auto in = stream_ends(options.stdin_mode, true);
  if (!in) return std::move(in).error();
  auto out = stream_ends(options.stdout_mode, false);
  if (!out) return std::move(out).error();
  auto err = stream_ends(options.stderr_mode, false);
  if (!err) return std::move(err).error();
  auto error_pipe = make_pipe();
  if (!error_pipe) return std::move(error_pipe).error();

  // The plan is built before fork so the child makes only async-signal-safe calls.
  auto plan = detail::make_exec_plan(options.program, options.args, options.env, options.cwd);
  int child_fds[3] = {in->child.native(), out->child.native(), err->child.native()};
  int error_fd = error_pipe->write.native();

  pid_t pid = ::fork();
  if (pid < 0) return os_error(errno);
  if (pid == 0) {
    // Child: only async-signal-safe calls from here on.
#if defined(__linux__)
    if (options.own_tree) ::prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
    // As subreaper, the child receives its orphaned descendants. setsid makes the child lead a
    // session whose id equals its pid, which end_tree relies on.
    if (options.own_tree) ::setsid();
    for (int target = 0; target < 3; ++target) {
      int fd = child_fds[target];
      if (fd < 0) continue;  // Inherit
      // dup2 onto the same number would leave close-on-exec set, so the flag is cleared by hand.
      if (fd == target) {
        ::fcntl(fd, F_SETFD, 0);  // keep it across exec
      } else if (::dup2(fd, target) < 0) {
        int code = errno;
        // dup2 failure goes over the same pipe as a positive errno, which await_exec reports.
        ssize_t ignored = ::write(error_fd, &code, sizeof code);
        (void)ignored;
        ::_exit(127);
      }
    }
    detail::exec_in_child(plan, error_fd);
  }

  // Without closing this write end, the read in await_exec would never reach end of input after
  // the child's exec. Closing the child ends leaves the parent holding only its own ends.
  error_pipe->write.close();
  in->child.close();
  out->child.close();
  err->child.close();
  Process process;
  process.pid_ = pid;
  process.own_tree_ = options.own_tree;
  if (options.own_tree) {
    // The start time lets end_tree tell a reused pid from this child; now is used when it cannot
    // be read.
    process.started_ = process_started(pid).value_or(process_clock_now());
    detail::watch_tree(pid);
  }
  if (auto started = detail::await_exec(error_pipe->read, plan); !started) {
    // Reaps the failed child so no zombie is left.
    process.wait().value_or(0);  // reap the failed child
    return std::move(started).error();
  }
  process.stdin_ = std::move(in->parent);
  process.stdout_ = std::move(out->parent);
  process.stderr_ = std::move(err->parent);
  return process;
}

Result<std::optional<int>> Process::try_wait() {
  // A reaped status is cached, so later calls answer without waitpid.
  if (exit_code_) return exit_code_;
  if (pid_ < 0) return make_error("No process was started");
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    // 0 means still running: an empty optional, not an error.
    if (r == 0) return std::optional<int>{};
    if (r == pid_) break;
    if (errno == EINTR) continue;
    return os_error(errno);
  }
  exit_code_ = exit_code_of(status);
  return exit_code_;
}

Result<int> Process::wait() {
  if (exit_code_) return *exit_code_;
  if (pid_ < 0) return make_error("No process was started");
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid_, &status, 0);
    if (r == pid_) break;
    if (errno == EINTR) continue;
    return os_error(errno);
  }
  exit_code_ = exit_code_of(status);
  return *exit_code_;
}

Status Process::kill() {
  if (pid_ < 0) return make_error("No process was started");
  if (exit_code_) return {};  // already reaped: the pid may belong to someone else now
  // ESRCH means the child has already exited but is not yet reaped, and it counts as success.
  if (::kill(pid_, SIGKILL) != 0 && errno != ESRCH) return os_error(errno);
  return {};
}

void Process::end_tree(bool force) {
  if (pid_ < 0) return;
  const int signal = force ? SIGKILL : SIGTERM;
  if (!own_tree_) {
    // Without its own tree, only the child itself gets the signal.
    if (!exit_code_) ::kill(pid_, signal);
    return;
  }
  // The child, its descendants and what is left of its session (which it leads, so only its
  // own processes carry its id), unless the id now belongs to another process.
  const auto table = list_processes();
  const auto child = std::find_if(table.begin(), table.end(), [&](const ProcessEntry& e) { return e.id == pid_; });
  // A different start time means the pid is reused, so nothing is signalled.
  if (child != table.end() && child->started != started_) return;
  std::vector<int> ids;
  if (child != table.end()) {
    ids = descendants_in(table, {pid_});
    ids.push_back(pid_);
  }
  // Session members are signalled even when the child itself is gone. For example, a grandchild
  // 105 in session 100 is still ended after child 100 exited.
  for (const auto& entry : table) {
    if (entry.session == pid_ && std::find(ids.begin(), ids.end(), entry.id) == ids.end()) ids.push_back(entry.id);
  }
  // Failures of single kills are ignored, for example a process that ended meanwhile.
  for (int id : ids) ::kill(id, signal);
}

}  // namespace orlesk::platform
