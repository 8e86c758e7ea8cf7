// Windows: Process through CreateProcessW. Only the child's three standard handles are
// inherited (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), never every inheritable handle we own.
#include "platform/process.hpp"

#include <windows.h>

#include "platform/command_line.hpp"
#include "platform/os_error.hpp"
#include "platform/win32/spawn_support.hpp"
#include "platform/win32/wide.hpp"

namespace orlesk::platform {

namespace {

// The two ends of one standard stream: child goes to the new process and parent stays here. Parent
// is empty in the Inherit and Null modes.
struct StreamEnds {
  FileHandle child;   // inheritable
  FileHandle parent;  // not inheritable
};

// child_reads is true for stdin. It selects the pipe's read end, or read access to NUL, for the
// child.
Result<StreamEnds> stream_ends(Stdio mode, DWORD std_handle, bool child_reads) {
  StreamEnds ends;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (mode == Stdio::Inherit) {
    HANDLE ours = ::GetStdHandle(std_handle);
    HANDLE copy = nullptr;
    if (ours != nullptr && ours != INVALID_HANDLE_VALUE &&
        ::DuplicateHandle(::GetCurrentProcess(), ours, ::GetCurrentProcess(), &copy, 0, TRUE,
                          DUPLICATE_SAME_ACCESS)) {
      ends.child = FileHandle(copy);
      return ends;
    }
    mode = Stdio::Null;  // no stream of our own (a GUI process): give the child the null device
  }
  if (mode == Stdio::Null) {
    HANDLE nul = ::CreateFileW(L"NUL", child_reads ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nul == INVALID_HANDLE_VALUE) return os_error(::GetLastError());
    ends.child = FileHandle(nul);
    return ends;
  }
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, &inheritable, 0)) return os_error(::GetLastError());
  ends.child = FileHandle(child_reads ? read : write);
  // Both pipe ends were created inheritable. The parent's end is then made non-inheritable so that
  // the child never holds our side.
  ends.parent = FileHandle(child_reads ? write : read);
  ::SetHandleInformation(ends.parent.native(), HANDLE_FLAG_INHERIT, 0);
  return ends;
}

}  // namespace

Result<Process> Process::start(const ProcessOptions& options) {
  auto program = win32::find_program(options.program);
  if (!program) return std::move(program).error();
  std::wstring command_line = win32::widen(options.raw_command_line
                                               ? *options.raw_command_line
                                               : windows_command_line(options.program, options.args));

  // Streams are opened in order. If a later one fails, returning drops the handles of the earlier
  // ones.
  auto in = stream_ends(options.stdin_mode, STD_INPUT_HANDLE, true);
  if (!in) return std::move(in).error();
  auto out = stream_ends(options.stdout_mode, STD_OUTPUT_HANDLE, false);
  if (!out) return std::move(out).error();
  auto err = stream_ends(options.stderr_mode, STD_ERROR_HANDLE, false);
  if (!err) return std::move(err).error();

  // With bInheritHandles TRUE, the handle list makes CreateProcessW pass on exactly these three
  // handles, which are also the child's standard streams.
  HANDLE inherited[3] = {in->child.native(), out->child.native(), err->child.native()};
  auto attributes = win32::AttributeList::create(1);
  if (!attributes) return std::move(attributes).error();
  if (auto s = attributes->update(PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited); !s) {
    return std::move(s).error();
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = inherited[0];
  startup.StartupInfo.hStdOutput = inherited[1];
  startup.StartupInfo.hStdError = inherited[2];
  startup.lpAttributeList = attributes->get();

  std::wstring environment;
  // With no variables given, environment stays empty and CreateProcessW gets nullptr, so the child
  // inherits ours. Otherwise the given variables are set over a copy of the current environment,
  // as a UTF-16 block (CREATE_UNICODE_ENVIRONMENT).
  if (!options.env.empty()) {
    auto list = win32::current_environment();
    win32::set_variables(list, options.env);
    environment = win32::environment_block(std::move(list));
  }
  std::wstring cwd = options.cwd.empty() ? std::wstring() : options.cwd.wstring();
  DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  if (options.no_window) flags |= CREATE_NO_WINDOW;
  // A child that owns its tree starts suspended, so that it is in its job before it can start
  // anything.
  OsHandle job;
  if (options.own_tree) {
    job.reset(::CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // If the job cannot be made or configured, the child starts unsuspended and with no job.
    if (job && !::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      job.reset();
    }
    if (job) flags |= CREATE_SUSPENDED;
  }

  PROCESS_INFORMATION info{};
  // CreateProcessW may write into its command-line argument, so a mutable buffer is passed.
  if (!::CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                        environment.empty() ? nullptr : environment.data(), cwd.empty() ? nullptr : cwd.c_str(),
                        &startup.StartupInfo, &info)) {
    return os_error(::GetLastError());
  }
  OsHandle thread(info.hThread);  // not needed: closed at the end of this scope
  // The thread is resumed whether or not the assignment worked. Otherwise a child started with
  // CREATE_SUSPENDED would never run.
  if (job) {
    // Without the job (the system refused it) the child still runs; only it is ended then.
    if (!::AssignProcessToJobObject(job.get(), info.hProcess)) job.reset();
    ::ResumeThread(thread.get());
  }

  Process process;
  process.pid_ = static_cast<int>(info.dwProcessId);
  process.process_.reset(info.hProcess);
  process.job_ = std::move(job);
  process.own_tree_ = options.own_tree;
  // Only the parent ends are kept. The child ends close when in, out and err go out of scope, so
  // reading stdout_ ends once the child closes its copy.
  process.stdin_ = std::move(in->parent);
  process.stdout_ = std::move(out->parent);
  process.stderr_ = std::move(err->parent);
  return process;
}

Result<std::optional<int>> Process::try_wait() {
  // Once an exit code is cached, it is returned without touching the handle.
  if (exit_code_) return exit_code_;
  if (!process_) return make_error("No process was started");
  DWORD r = ::WaitForSingleObject(process_.get(), 0);
  // A zero timeout only polls: WAIT_TIMEOUT means the process is still running and is reported as
  // an empty optional.
  if (r == WAIT_TIMEOUT) return std::optional<int>{};
  if (r != WAIT_OBJECT_0) return os_error(::GetLastError());
  DWORD code = 0;
  if (!::GetExitCodeProcess(process_.get(), &code)) return os_error(::GetLastError());
  // Exit codes above INT_MAX turn negative. For example, 0xC0000005 becomes -1073741819.
  exit_code_ = static_cast<int>(code);
  return exit_code_;
}

Result<int> Process::wait() {
  if (exit_code_) return *exit_code_;
  if (!process_) return make_error("No process was started");
  if (::WaitForSingleObject(process_.get(), INFINITE) != WAIT_OBJECT_0) return os_error(::GetLastError());
  DWORD code = 0;
  if (!::GetExitCodeProcess(process_.get(), &code)) return os_error(::GetLastError());
  exit_code_ = static_cast<int>(code);
  return *exit_code_;
}

Status Process::kill() {
  if (!process_) return make_error("No process was started");
  if (exit_code_) return {};
  // The process is ended with exit code 1, which try_wait or wait then reads.
  if (!::TerminateProcess(process_.get(), 1)) {
    DWORD code = ::GetLastError();
    if (code != ERROR_ACCESS_DENIED) return os_error(code);  // denied: it has already ended
  }
  return {};
}

// With a job, TerminateJobObject ends every process still in the child's job. Without one, only
// the child is ended. The flag is unused and failures are ignored.
void Process::end_tree(bool) {
  if (job_) {
    ::TerminateJobObject(job_.get(), 1);
  } else if (process_) {
    ::TerminateProcess(process_.get(), 1);
  }
}

}  // namespace orlesk::platform
