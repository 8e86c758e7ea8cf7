// Windows: a console control handler. The system calls it on a thread of its own; for a
// closed console, logoff and shutdown the process is ended as soon as the handler returns, so
// the handler then waits there while the main thread ends the program (within the time the
// system allows).
#include "platform/stop_signals.hpp"

#include <windows.h>

#include <atomic>

#include "platform/os_error.hpp"

namespace orlesk::platform {

struct StopSignals::State {
  OnStop on_stop;
};

namespace {

std::atomic<StopSignals::State*> watcher{nullptr};

std::string_view event_name(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT: return "Ctrl-C";
    case CTRL_BREAK_EVENT: return "Ctrl-Break";
    case CTRL_CLOSE_EVENT: return "console closed";
    case CTRL_LOGOFF_EVENT: return "logoff";
    case CTRL_SHUTDOWN_EVENT: return "shutdown";
    default: return "console event";
  }
}

BOOL WINAPI on_console_event(DWORD type) {
  StopSignals::State* state = watcher.load();
  if (state == nullptr) return FALSE;
  try {
    state->on_stop(event_name(type));
  } catch (...) {
    // Nothing may leave the system's thread.
  }
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

StopSignals::StopSignals(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}

Result<std::unique_ptr<StopSignals>> StopSignals::watch(OnStop on_stop) {
  auto state = std::make_unique<State>(State{std::move(on_stop)});
  StopSignals::State* expected = nullptr;
  if (!watcher.compare_exchange_strong(expected, state.get())) return make_error("Stop signals are watched already");
  if (!::SetConsoleCtrlHandler(on_console_event, TRUE)) {
    watcher.store(nullptr);
    return os_error(static_cast<int>(::GetLastError()), "Cannot watch for console events");
  }
  return std::unique_ptr<StopSignals>(new StopSignals(std::move(state)));
}

StopSignals::~StopSignals() {
  ::SetConsoleCtrlHandler(on_console_event, FALSE);
  watcher.store(nullptr);
}

}  // namespace orlesk::platform
