// POSIX: Pty over openpty(); the child becomes a session leader with the terminal as its
// controlling terminal. chdir and exec failures come back over a close-on-exec pipe.
#include "platform/pty.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <csignal>
#include <algorithm>
#include <string>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "platform/os_error.hpp"
#include "platform/paths.hpp"
#include "platform/posix/child_exec.hpp"
#include "platform/posix/shell_integration.hpp"
#include "platform/process_tree.hpp"
#include "platform/tree_watcher.hpp"

namespace orlesk::platform {

PtyCommand session_shell_command(const std::string& folder, const std::filesystem::path& integration_dir) {
  const char* shell = std::getenv("SHELL");
  PtyCommand command;
  command.program = shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
  command.args = {"-i"};
  command.cwd = path_from_utf8(folder);
  command.env = {{"TERM", "xterm-256color"}};
  const std::string name = std::filesystem::path(command.program).filename().string();
  command.line_editor = name == "bash" || name == "zsh" || name == "fish";
  detail::add_shell_integration(command, integration_dir);
  return command;
}

std::optional<CommandState> look_at_command(const FileHandle& terminal, const SessionProcesses& processes) {
  pid_t group = ::tcgetpgrp(terminal.native());
  if (group < 0) return std::nullopt;
  // The shell leads its own process group; a job it starts gets a group of its own.
  return CommandState{.running = group != processes.shell_id(), .exit_code = std::nullopt};
}

std::optional<bool> shell_awaits_input(const FileHandle& terminal, const SessionProcesses& processes) {
  pid_t group = ::tcgetpgrp(terminal.native());
  struct termios mode {};
  // On the controller side of a pseudo terminal this reads the terminal's own (child side) mode.
  if (group < 0 || ::tcgetattr(terminal.native(), &mode) != 0) return std::nullopt;
  return group == processes.shell_id() && (mode.c_lflag & ICANON) == 0;
}

bool wait_for_output(const FileHandle& terminal, std::chrono::milliseconds limit) {
  struct pollfd entry {};
  entry.fd = terminal.native();
  entry.events = POLLIN;
  for (;;) {
    int n = ::poll(&entry, 1, static_cast<int>(limit.count()));
    if (n >= 0) return n > 0;
    if (errno != EINTR) return true;  // let the read report the failure
  }
}

namespace {

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

Result<int> PtyChild::wait() {
  if (pid_ < 0) return make_error("No process was started");
  int status = 0;
  for (;;) {
    if (::waitpid(pid_, &status, 0) == pid_) break;
    if (errno != EINTR) return os_error(errno);
  }
  pid_ = -1;
  return exit_code_of(status);
}

std::optional<int> PtyChild::try_wait() {
  if (pid_ < 0) return std::nullopt;
  int status = 0;
  pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r != pid_) return std::nullopt;
  pid_ = -1;
  return exit_code_of(status);
}

namespace {

// The processes of the session `shell` leads, and every descendant of the shell (what a run
// daemonised: the shell keeps its orphans, see spawn()), the shell itself excluded.
std::vector<int> session_members(int shell) {
  const auto table = list_processes();
  std::vector<int> ids = descendants_in(table, {shell});
  for (const auto& entry : table) {
    if (entry.session == shell && entry.id != shell && std::find(ids.begin(), ids.end(), entry.id) == ids.end()) {
      ids.push_back(entry.id);
    }
  }
  return ids;
}

}  // namespace

std::vector<int> SessionProcesses::list() const {
  if (shell_ <= 0) return {};
  return session_members(shell_);
}

void SessionProcesses::end(const std::vector<int>& ids, bool force) const {
  if (shell_ <= 0) return;
  // Checked again right before the signals: an id may have been given to another process.
  const std::vector<int> members = session_members(shell_);
  for (int pid : ids) {
    if (pid > 0 && std::find(members.begin(), members.end(), pid) != members.end()) ::kill(pid, force ? SIGKILL : SIGTERM);
  }
}

void SessionProcesses::end_all() const {
  if (shell_ <= 0) return;
  end(list(), true);
  ::kill(shell_, SIGKILL);
}

Result<Pty> Pty::open(TerminalSize size) {
  int master = -1;
  int slave = -1;
  struct winsize cells {};
  cells.ws_row = size.rows;
  cells.ws_col = size.cols;
  if (::openpty(&master, &slave, nullptr, nullptr, &cells) != 0) {
    return os_error(errno, "Could not open a pseudo terminal");
  }
  Pty pty;
  pty.master_ = FileHandle(master);
  pty.slave_ = FileHandle(slave);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  return pty;
}

Result<PtyChild> Pty::spawn(const PtyCommand& command) {
  if (!slave_) return make_error("The terminal's child side is already in use");
  auto error_pipe = make_pipe();
  if (!error_pipe) return std::move(error_pipe).error();
  auto plan = detail::make_exec_plan(command.program, command.args, command.env, command.cwd);
  int slave = slave_.native();
  int master = master_.native();
  int error_fd = error_pipe->write.native();

  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) return os_error(errno);
  if (pid == 0) {
    // Child: only async-signal-safe calls from here on.
#if defined(__linux__)
    // The shell hangs up (passing it on to its jobs) when the thread that started it ends:
    // sessions are started from threads that last as long as this process, however it ends.
    if (::prctl(PR_SET_PDEATHSIG, SIGHUP) == 0 && ::getppid() != parent) ::_exit(129);
    // What a run daemonises (setsid, a double fork) stays the shell's, so a Stop finds it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
#else
    (void)parent;
#endif
    ::close(master);
    int code = 0;
    if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) < 0) code = errno;
    for (int target = 0; code == 0 && target < 3; ++target) {
      if (::dup2(slave, target) < 0) code = errno;
    }
    if (code != 0) {
      ssize_t ignored = ::write(error_fd, &code, sizeof code);
      (void)ignored;
      ::_exit(127);
    }
    if (slave > 2) ::close(slave);
    detail::exec_in_child(plan, error_fd);
  }

  error_pipe->write.close();
  slave_.close();
  PtyChild child;
  child.pid_ = pid;
  child.processes_.shell_ = pid;  // a session leader: its session id is its process id
  if (auto started = detail::await_exec(error_pipe->read, plan); !started) {
    child.wait().value_or(0);  // reap the failed child
    return std::move(started).error();
  }
  detail::watch_tree(pid);
  return child;
}

Result<FileHandle> Pty::clone_reader() {
  int fd = ::fcntl(master_.native(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return os_error(errno, "Could not read from the terminal");
  return FileHandle(fd);
}

Result<FileHandle> Pty::take_writer() {
  if (writer_taken_) return make_error("The terminal's writer was already taken");
  int fd = ::fcntl(master_.native(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return os_error(errno, "Could not write to the terminal");
  writer_taken_ = true;
  return FileHandle(fd);
}

Status Pty::resize(TerminalSize size) {
  struct winsize cells {};
  cells.ws_row = size.rows;
  cells.ws_col = size.cols;
  if (::ioctl(master_.native(), TIOCSWINSZ, &cells) != 0) {
    return os_error(errno, "Could not resize the terminal");
  }
  return {};
}

}  // namespace orlesk::platform
