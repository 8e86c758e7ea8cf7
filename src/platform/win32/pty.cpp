// Windows: Pty over a ConPTY pseudo console. The console's functions are looked up at run
// time so that a system without them gets a clear error instead of failing to load.
#include "platform/pty.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/command_line.hpp"
#include "platform/os_error.hpp"
#include "platform/paths.hpp"
#include "platform/win32/registry_environment.hpp"
#include "platform/win32/spawn_support.hpp"
#include "platform/win32/wide.hpp"

namespace orlesk::platform {

namespace {

constexpr const char* kNoConpty =
    "this system does not support conpty.  Windows 10 October 2018 or newer is required";

using CreatePseudoConsoleFn = HRESULT(WINAPI*)(COORD, HANDLE, HANDLE, DWORD, HPCON*);
using ResizePseudoConsoleFn = HRESULT(WINAPI*)(HPCON, COORD);
using ClosePseudoConsoleFn = void(WINAPI*)(HPCON);

struct ConptyApi {
  CreatePseudoConsoleFn create = nullptr;
  ResizePseudoConsoleFn resize = nullptr;
  ClosePseudoConsoleFn close = nullptr;
  bool available() const { return create && resize && close; }
};

const ConptyApi& conpty() {
  static const ConptyApi api = [] {
    ConptyApi a;
    if (HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll")) {
      a.create = reinterpret_cast<CreatePseudoConsoleFn>(
          reinterpret_cast<void*>(::GetProcAddress(kernel, "CreatePseudoConsole")));
      a.resize = reinterpret_cast<ResizePseudoConsoleFn>(
          reinterpret_cast<void*>(::GetProcAddress(kernel, "ResizePseudoConsole")));
      a.close = reinterpret_cast<ClosePseudoConsoleFn>(
          reinterpret_cast<void*>(::GetProcAddress(kernel, "ClosePseudoConsole")));
    }
    return a;
  }();
  return api;
}

Error hresult_error(HRESULT hr, std::string_view what) {
  // Most failures are Win32 errors wrapped as HRESULT; FormatMessage knows both forms.
  DWORD code = HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : static_cast<DWORD>(hr);
  return os_error(static_cast<int>(code), what);
}

bool standard_handles_are_console() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return false;
  }
  return true;
}

struct PseudoConsoleTraits {
  using type = HPCON;
  static type empty() noexcept { return nullptr; }
  static bool valid(type console) noexcept { return console != nullptr; }
  static void close(type console) noexcept { conpty().close(console); }
};

COORD size_of(TerminalSize size) {
  // COORD holds SHORTs (X is the columns); larger values are clamped rather than wrapped to
  // negatives.
  auto clamp = [](std::uint16_t v) { return static_cast<SHORT>(v > 0x7fff ? 0x7fff : v); };
  return COORD{clamp(size.cols), clamp(size.rows)};
}

}  // namespace

// Closed exactly once, by whichever comes first: the end of the spawned process or the Pty.
struct Pty::Console {
  explicit Console(HPCON h) : handle(h) {}

  void close() noexcept {
    std::lock_guard lock(mutex);
    handle.reset();
  }
  Status resize(COORD size) {
    std::lock_guard lock(mutex);
    if (!handle) return {};  // its process has ended: nothing left to resize
    HRESULT hr = conpty().resize(handle.get(), size);
    if (FAILED(hr)) return hresult_error(hr, "Could not resize the terminal");
    return {};
  }

  std::mutex mutex;
  UniqueHandle<PseudoConsoleTraits> handle;
};

// cmd.exe has no start-up file of ours: `integration_dir` is not used.
PtyCommand session_shell_command(const std::string& folder, const std::filesystem::path&) {
  PtyCommand command;
  command.program = "cmd.exe";
  command.args = {"/K", "cd /d " + folder};
  command.raw_command_line = cmd_enter_folder_command_line(folder);
  command.cwd = path_from_utf8(folder);
  command.env = {{"TERM", "xterm-256color"}};
  return command;
}

// The session's job object, and a handle on each process seen in it (besides the shell), kept
// so that its exit code can still be read once it has left the job.
struct SessionProcesses::Job {
  OsHandle handle;
  std::mutex mutex;
  std::map<DWORD, OsHandle> seen;
  std::optional<int> last_exit;
};

namespace {

// The ids of the processes in `job` (at most 1024 are listed).
std::vector<DWORD> job_process_ids(HANDLE job) {
  constexpr DWORD kMaxIds = 1024;
  std::vector<unsigned char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + kMaxIds * sizeof(ULONG_PTR));
  auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
  std::vector<DWORD> ids;
  if (!::QueryInformationJobObject(job, JobObjectBasicProcessIdList, list, static_cast<DWORD>(buffer.size()),
                                   nullptr) &&
      ::GetLastError() != ERROR_MORE_DATA) {
    return ids;
  }
  for (DWORD k = 0; k < list->NumberOfProcessIdsInList; ++k) ids.push_back(static_cast<DWORD>(list->ProcessIdList[k]));
  return ids;
}

// A job that ends its processes when its last handle is closed; empty when it cannot be made.
std::shared_ptr<SessionProcesses::Job> make_job() {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  auto state = std::make_shared<SessionProcesses::Job>();
  state->handle.reset(job);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) return nullptr;
  return state;
}

}  // namespace

std::vector<int> SessionProcesses::list() const {
  std::vector<int> ids;
  if (!job_) return ids;
  for (DWORD id : job_process_ids(job_->handle.get())) {
    if (static_cast<int>(id) != shell_) ids.push_back(static_cast<int>(id));
  }
  return ids;
}

void SessionProcesses::end(const std::vector<int>& ids, bool) const {
  if (!job_) return;
  for (int id : ids) {
    if (id == shell_) continue;
    OsHandle process(::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id)));
    BOOL in_job = FALSE;
    // Checked on the opened process itself: an id may have been given to another process.
    if (process && ::IsProcessInJob(process.get(), job_->handle.get(), &in_job) && in_job) {
      ::TerminateProcess(process.get(), 1);
    }
  }
}

void SessionProcesses::end_all() const {
  if (job_) ::TerminateJobObject(job_->handle.get(), 1);
}

std::optional<CommandState> look_at_command(const FileHandle&, const SessionProcesses& processes) {
  if (!processes.job_) return std::nullopt;
  SessionProcesses::Job& job = *processes.job_;
  std::vector<int> now = processes.list();
  std::lock_guard lock(job.mutex);
  for (int id : now) {
    if (job.seen.count(static_cast<DWORD>(id)) != 0) continue;
    HANDLE opened = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (opened != nullptr) job.seen.emplace(static_cast<DWORD>(id), OsHandle(opened));
  }
  for (auto it = job.seen.begin(); it != job.seen.end();) {
    DWORD code = 0;
    if (::GetExitCodeProcess(it->second.get(), &code) && code != STILL_ACTIVE) {
      job.last_exit = static_cast<int>(code);
      it = job.seen.erase(it);
    } else {
      ++it;
    }
  }
  CommandState state;
  state.running = !now.empty();
  if (!state.running) state.exit_code = std::exchange(job.last_exit, std::nullopt);
  return state;
}

// cmd.exe has no line editor of its own that a look could find waiting.
std::optional<bool> shell_awaits_input(const FileHandle&, const SessionProcesses&) { return std::nullopt; }

// Polls the pipe: an anonymous pipe cannot be waited on.
bool wait_for_output(const FileHandle& terminal, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    DWORD waiting = 0;
    if (!::PeekNamedPipe(terminal.native(), nullptr, 0, nullptr, &waiting, nullptr)) return true;  // the read reports it
    if (waiting > 0) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Polls every 20 ms, and a short wait (a streaming read gathering more) no longer than asked.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    ::Sleep(static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(left.count(), 20)));
  }
}

Result<int> PtyChild::wait() {
  if (!process_) return make_error("No process was started");
  if (::WaitForSingleObject(process_.get(), INFINITE) != WAIT_OBJECT_0) return os_error(::GetLastError());
  DWORD code = 0;
  if (!::GetExitCodeProcess(process_.get(), &code)) return os_error(::GetLastError());
  return static_cast<int>(code);
}

std::optional<int> PtyChild::try_wait() {
  if (!process_ || ::WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!::GetExitCodeProcess(process_.get(), &code)) return std::nullopt;
  return static_cast<int>(code);
}

Result<Pty> Pty::open(TerminalSize size) {
  const ConptyApi& api = conpty();
  if (!api.available()) return make_error(kNoConpty);
  HANDLE in_read = nullptr;
  HANDLE in_write = nullptr;
  HANDLE out_read = nullptr;
  HANDLE out_write = nullptr;
  if (!::CreatePipe(&in_read, &in_write, nullptr, 0)) {
    return os_error(::GetLastError(), "Could not open a pseudo terminal");
  }
  Pty pty;
  pty.input_read_ = FileHandle(in_read);
  pty.input_write_ = FileHandle(in_write);
  if (!::CreatePipe(&out_read, &out_write, nullptr, 0)) {
    return os_error(::GetLastError(), "Could not open a pseudo terminal");
  }
  pty.output_read_ = FileHandle(out_read);
  pty.output_write_ = FileHandle(out_write);
  HPCON console = nullptr;
  HRESULT hr = api.create(size_of(size), in_read, out_write, 0, &console);
  if (FAILED(hr)) return hresult_error(hr, "Could not open a pseudo terminal");
  pty.console_ = std::make_shared<Console>(console);
  return pty;
}

Result<PtyChild> Pty::spawn(const PtyCommand& command) {
  auto program = win32::find_program(command.program);
  if (!program) return std::move(program).error();
  std::wstring command_line = win32::widen(command.raw_command_line
                                               ? *command.raw_command_line
                                               : windows_command_line(command.program, command.args));

  auto attributes = win32::AttributeList::create(1);
  if (!attributes) return std::move(attributes).error();
  if (!console_) return make_error("The pseudo console is closed");
  HPCON console = console_->handle.get();
  if (auto s = attributes->update(PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console, sizeof(HPCON)); !s) {
    return std::move(s).error();
  }

  auto environment = win32::registry_refreshed_environment();
  win32::set_variables(environment, command.env);
  std::wstring block = win32::environment_block(std::move(environment));
  std::wstring cwd = command.cwd.empty() ? std::wstring() : command.cwd.wstring();

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  // Without STARTF_USESTDHANDLES a console child is handed this process's standard handles.
  // Console handles are harmless (the child's are its pseudo console's), but redirected ones
  // (a pipe, a file) would take the shell's output away from its terminal: then the child gets
  // empty handles, which are filled with the pseudo console's when it attaches to it.
  if (!standard_handles_are_console()) startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.lpAttributeList = attributes->get();
  PROCESS_INFORMATION info{};
  // No handle is inherited: the pseudo console gives the child its console streams. The shell
  // starts suspended so that it is in its job before it can start anything.
  if (!::CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, block.data(),
                        cwd.empty() ? nullptr : cwd.c_str(), &startup.StartupInfo, &info)) {
    return os_error(::GetLastError());
  }
  OsHandle thread(info.hThread);
  // Without a job (none could be made, or the system refused this one) the shell still runs;
  // its processes are then neither listed nor ended with the session.
  auto job = make_job();
  if (job && !::AssignProcessToJobObject(job->handle.get(), info.hProcess)) job = nullptr;
  ::ResumeThread(thread.get());
  // The console holds its own copies of its pipe ends; ours would keep the output pipe open
  // after the console is gone.
  input_read_.close();
  output_write_.close();

  // When the process ends, close the console so that readers see the end of the output. The
  // watcher holds its own process handle (the child's may be dropped at once) and only a weak
  // reference to the console (the session may be dropped first).
  HANDLE watched = nullptr;
  if (::DuplicateHandle(::GetCurrentProcess(), info.hProcess, ::GetCurrentProcess(), &watched, SYNCHRONIZE, FALSE,
                        0)) {
    try {
      std::thread([watched = OsHandle(watched), weak = std::weak_ptr<Console>(console_)] {
        ::WaitForSingleObject(watched.get(), INFINITE);
        if (auto console = weak.lock()) console->close();
      }).detach();
    } catch (...) {
      // No watcher (its handle is closed with the lambda): the output then ends only when the
      // session is dropped.
    }
  }

  PtyChild child;
  child.pid_ = static_cast<int>(info.dwProcessId);
  child.process_.reset(info.hProcess);
  child.processes_.shell_ = child.pid_;
  child.processes_.job_ = std::move(job);
  return child;
}

Result<FileHandle> Pty::clone_reader() {
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), output_read_.native(), ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    return os_error(::GetLastError(), "Could not read from the terminal");
  }
  return FileHandle(copy);
}

Result<FileHandle> Pty::take_writer() {
  if (!input_write_) return make_error("The terminal's writer was already taken");
  return std::move(input_write_);
}

Status Pty::resize(TerminalSize size) {
  if (!console_) return make_error("The pseudo console is closed");
  return console_->resize(size_of(size));
}

}  // namespace orlesk::platform
