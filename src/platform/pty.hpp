// Pty: one pseudo-terminal pair (forkpty-style on POSIX, a ConPTY pseudo console on Windows)
// with exactly what a terminal session needs: spawn a command on its child side, clone a
// reader of its output, take the writer of its input, resize it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/common/result.hpp"
#include "platform/file_handle.hpp"

namespace orlesk::platform {

// A terminal's size in character cells.
struct TerminalSize {
  std::uint16_t rows = 24;
  std::uint16_t cols = 80;
};

// A command to start on the child side of a pseudo terminal.
struct PtyCommand {
  std::string program;  // looked up on PATH when it holds no path separator
  std::vector<std::string> args;
  std::filesystem::path cwd;  // empty: this process's working directory
  // Added to (or replacing, by name) the base environment.
  std::vector<std::pair<std::string, std::string>> env;
  // Windows only: the whole command line, used as it is instead of quoting `args`.
  std::optional<std::string> raw_command_line;
  // The program edits its input lines itself (readline, zle): shell_awaits_input() tells when it
  // waits for a line, and nothing else does.
  bool line_editor = false;
};

// The interactive shell of a terminal session in `folder`, with TERM=xterm-256color added.
// POSIX: $SHELL (else /bin/sh) with -i, started in the folder; nothing is typed for it; bash, zsh
// and fish are line editors. With
// `integration_dir` given, bash and zsh start with our start-up files kept there, which run the
// user's own and then print a mark when a command starts and when it ended (with its status);
// ORLESK_SHELL_INTEGRATION=0 in the environment turns that off.
// Windows: cmd.exe /K with `cd /d` to the folder, the folder quoted so that no character of
// its name can run as a command, and the folder as the working directory as well.
PtyCommand session_shell_command(const std::string& folder, const std::filesystem::path& integration_dir = {});

// Waits up to `limit` for output to read on `terminal`: true when some is there (or the
// terminal has closed), false when the time passed.
bool wait_for_output(const FileHandle& terminal, std::chrono::milliseconds limit);

// What a look at a session tells about the command its shell runs.
struct CommandState {
  bool running = false;            // a command, not the shell, has the terminal
  std::optional<int> exit_code;    // when none runs: the code of the one that ended, if known
};

// The processes of one terminal session. POSIX: those of the session the shell leads and every
// descendant of the shell, which is made the reaper of its orphans so that what a command
// daemonises (setsid, a double fork) stays its descendant (found through /proc on Linux; none
// are found elsewhere). Windows: those of the job object the shell
// was started in, which ends them all when its last handle is closed (also when this process
// dies). Copies share the session.
class SessionProcesses {
 public:
  SessionProcesses() = default;
  // The shell's process id (-1: none).
  int shell_id() const noexcept { return shell_; }
  // Ids of the session's living processes other than the shell.
  std::vector<int> list() const;
  // Asks each of `ids` that still belongs to the session, the shell excepted, to end (SIGTERM),
  // or with `force` ends it at once (SIGKILL). Windows ends it at once either way.
  void end(const std::vector<int>& ids, bool force) const;
  // Ends every process of the session at once, the shell included.
  void end_all() const;

  struct Job;  // Windows: the job object and the processes seen in it

 private:
  friend class Pty;
  friend std::optional<CommandState> look_at_command(const FileHandle& terminal, const SessionProcesses& processes);
  int shell_ = -1;
  std::shared_ptr<Job> job_;
};

// Looks at the session whose output `terminal` reads. POSIX: a command runs while a process
// group other than the shell's is in the terminal's foreground; no code is known. Windows: a
// command runs while the job holds a process besides the shell; the code is that of the last
// one seen that ended. Nothing when the platform cannot tell.
std::optional<CommandState> look_at_command(const FileHandle& terminal, const SessionProcesses& processes);

// Looks at the session whose output `terminal` reads: true when its shell waits for a line of
// input in its line editor (POSIX: the shell's group has the terminal's foreground and the
// terminal is out of canonical mode, as readline and zle set it while they read). Nothing when
// the platform cannot tell (Windows).
std::optional<bool> shell_awaits_input(const FileHandle& terminal, const SessionProcesses& processes);

// The process started on a pseudo terminal. Move-only; dropping it neither waits for nor kills
// the process.
class PtyChild {
 public:
  PtyChild() = default;
  PtyChild(PtyChild&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)),
        process_(std::move(other.process_)),
        processes_(std::move(other.processes_)) {}
  PtyChild& operator=(PtyChild&& other) noexcept {
    pid_ = std::exchange(other.pid_, -1);
    process_ = std::move(other.process_);
    processes_ = std::move(other.processes_);
    return *this;
  }
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;
  ~PtyChild() = default;

  int id() const noexcept { return pid_; }
  // The processes of the session this process leads.
  const SessionProcesses& processes() const noexcept { return processes_; }
  // Blocks until the process ends (reaping it on POSIX) and answers its exit code (POSIX: 128 +
  // the signal for a process a signal ended).
  Result<int> wait();
  // The exit code, as wait() answers it, when the process has ended (reaping it on POSIX);
  // nothing while it runs or when that cannot be told.
  std::optional<int> try_wait();

 private:
  friend class Pty;
  int pid_ = -1;
  OsHandle process_;  // Windows: the process HANDLE; empty on POSIX
  SessionProcesses processes_;
};

class Pty {
 public:
  // Opens a pair of `size` cells (pixel sizes 0). The error text is the system's.
  static Result<Pty> open(TerminalSize size);

  Pty() = default;
  Pty(Pty&& other) noexcept = default;
  Pty& operator=(Pty&& other) noexcept = default;
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  // Closes the master side (on Windows the pseudo console, which ends its processes).
  ~Pty() = default;

  // Starts `command` with the child side as its controlling terminal and standard streams,
  // then closes the child side here. A command that cannot start (missing program, folder
  // that cannot be entered) is an error with the system's text; on POSIX the failure is
  // carried back from the child, and a folder that cannot be entered is named before it.
  Result<PtyChild> spawn(const PtyCommand& command);
  // A second handle on the output; reads block until output arrives, and answer 0 bytes
  // once every process on the child side has closed it (on Windows: once the spawned
  // process has ended, when the pseudo console is closed for it).
  Result<FileHandle> clone_reader();
  // The input; can be taken once.
  Result<FileHandle> take_writer();
  Status resize(TerminalSize size);

 private:
#ifdef _WIN32
  // The pseudo console, shared with the wait that closes it when the spawned process ends
  // (a pseudo console keeps its output open after its last process is gone).
  struct Console;
  std::shared_ptr<Console> console_;
  FileHandle input_write_;   // ours: keyboard input
  FileHandle output_read_;   // ours: the console's output
  FileHandle input_read_;    // the console's side, closed after spawn
  FileHandle output_write_;  // the console's side, closed after spawn
#else
  FileHandle master_;
  FileHandle slave_;  // closed after spawn
  bool writer_taken_ = false;
#endif
};

}  // namespace orlesk::platform
