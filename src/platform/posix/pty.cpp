// POSIX: Pty over openpty(); the child becomes a session leader with the terminal as its
// controlling terminal. chdir and exec failures come back over a close-on-exec pipe.
#include "platform/pty.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

#include "platform/os_error.hpp"
#include "platform/paths.hpp"
#include "platform/posix/child_exec.hpp"

namespace orlesk::platform {

PtyCommand session_shell_command(const std::string& folder) {
  const char* shell = std::getenv("SHELL");
  PtyCommand command;
  command.program = shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
  command.args = {"-i"};
  command.cwd = path_from_utf8(folder);
  command.env = {{"TERM", "xterm-256color"}};
  return command;
}

Result<int> PtyChild::wait() {
  if (pid_ < 0) return make_error("No process was started");
  int status = 0;
  for (;;) {
    if (::waitpid(pid_, &status, 0) == pid_) break;
    if (errno != EINTR) return os_error(errno);
  }
  pid_ = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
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

  pid_t pid = ::fork();
  if (pid < 0) return os_error(errno);
  if (pid == 0) {
    // Child: only async-signal-safe calls from here on.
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
  if (auto started = detail::await_exec(error_pipe->read, plan); !started) {
    child.wait().value_or(0);  // reap the failed child
    return std::move(started).error();
  }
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
