// Process: starting a child program with chosen standard streams, waiting for it, and
// run_captured() for the common "run it, collect both outputs" case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/common/result.hpp"
#include "platform/file_handle.hpp"

namespace orlesk::platform {

// What one standard stream of the child is connected to.
enum class Stdio {
  Null,     // the null device
  Pipe,     // a pipe whose other end the caller takes with take_stdin() / take_stdout() / ...
  Inherit,  // the same stream as this process
};

struct ProcessOptions {
  // Looked up on PATH when it holds no path separator (on Windows also with ".exe" and
  // ".com" appended), else used as given.
  std::string program;
  std::vector<std::string> args;  // without the program itself
  std::filesystem::path cwd;      // empty: this process's working directory
  // Added to (or replacing, by name) this process's environment.
  std::vector<std::pair<std::string, std::string>> env;
  Stdio stdin_mode = Stdio::Null;
  Stdio stdout_mode = Stdio::Pipe;
  Stdio stderr_mode = Stdio::Pipe;
  // Windows only: when set, this is the whole command line handed to CreateProcessW as it
  // is (it starts with the program name as the child should see it) and `args` are unused.
  // `cmd.exe` parses its own command line, so `cmd /C <text>` needs this form. Ignored
  // on POSIX.
  std::optional<std::string> raw_command_line;
  // Windows only: start console programs without a console window (CREATE_NO_WINDOW).
  bool no_window = false;
  // The child and everything it starts are ended together by end_tree(). POSIX: the child is
  // made the reaper of its orphans (Linux), so what it daemonises stays its descendant, and
  // leads a session of its own, which what it starts keeps when the child ends first.
  // Windows: the child starts in a job object that ends its processes when closed, also when
  // this process dies.
  bool own_tree = false;
};

// A started child process. Move-only. The destructor closes the pipe ends still held but
// never waits for and never kills the child; on POSIX a child that is never waited for stays
// a zombie until this process exits, so callers wait() for every child they start.
class Process {
 public:
  // Starts the child. A program that cannot be started (missing, not executable, a working
  // directory that cannot be entered) is an error with the system's text, on POSIX too
  // where the failure happens inside the child; there the text follows the directory that
  // could not be entered ("<cwd>: ...").
  static Result<Process> start(const ProcessOptions& options);

  Process() = default;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() = default;

  int id() const noexcept { return pid_; }
  // The exit code when the child has ended, else nothing; never blocks. A child ended by a
  // signal reports 128 + the signal number.
  Result<std::optional<int>> try_wait();
  // Blocks until the child ends and answers its exit code (128 + signal when killed).
  Result<int> wait();
  // Ends the child at once (SIGKILL / TerminateProcess). The child still has to be waited for.
  Status kill();
  // For a child started with own_tree: asks the child and every descendant to end (SIGTERM),
  // or with `force` ends them at once (SIGKILL). Windows ends the job's processes at once
  // either way. Without own_tree only the child itself is signalled.
  void end_tree(bool force);

  // The caller's ends of the pipes asked for with Stdio::Pipe (empty otherwise, or when
  // already taken). Closing the stdin end gives the child end of input.
  FileHandle take_stdin() noexcept { return std::move(stdin_); }
  FileHandle take_stdout() noexcept { return std::move(stdout_); }
  FileHandle take_stderr() noexcept { return std::move(stderr_); }

 private:
  int pid_ = -1;
  OsHandle process_;  // Windows: the process HANDLE; empty on POSIX
  OsHandle job_;      // Windows: the job of a child started with own_tree
  bool own_tree_ = false;
  std::uint64_t started_ = 0;  // POSIX: the child's start time (platform/process_tree.hpp)
  std::optional<int> exit_code_;
  FileHandle stdin_;
  FileHandle stdout_;
  FileHandle stderr_;
};

struct CapturedOutput {
  int exit_code = 0;
  std::string out;
  std::string err;
};

// Runs the program to its end with `input` on its standard input (empty: end of input at
// once) and both outputs collected. The two outputs are read at the same time, so the child
// never blocks on a full pipe however much it prints. The stream modes of `options` are
// replaced by pipes.
Result<CapturedOutput> run_captured(ProcessOptions options, std::string_view input = {});

}  // namespace orlesk::platform
