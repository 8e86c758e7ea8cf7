// The session reader: one detached thread per session that turns the shell's output into
// "pty-output" events and the end of a run command into "project-exited".
//
// A run ends with the shell's "D" mark and its code. A session whose shell prints no marks
// (no integration; cmd.exe) is watched instead (platform::look_at_command) after each output
// that leaves nothing waiting and every 100 ms while a run is in flight: once a command of the
// run (one with a process of the run's own, SessionRun) has been seen running and the shell has
// the terminal again, the run has ended, with the code the look
// tells or none (exit_code null). A command that ends before a look finds it running goes
// unnoticed there. Once a session printed a "C" mark, its marks alone count.
//
// The reader also tells when a new shell is ready for its first command (detail::ShellReadiness),
// which types a start's input held until then, and ends the session's run when the shell itself
// ends, with the shell's exit code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "domain/common/result.hpp"
#include "infrastructure/host/app_handle.hpp"
#include "infrastructure/ports/port_book.hpp"
#include "infrastructure/running/running_sessions.hpp"
#include "platform/file_handle.hpp"
#include "platform/pty.hpp"

namespace orlesk::pty_manager {

namespace detail {
struct SessionTable;
}

struct SessionReaderContext {
  std::string session_id;
  std::uint64_t serial = 0;                       // the PtyState entry this reader belongs to
  platform::SessionProcesses processes;           // the shell's session
  bool line_editor = false;                       // the shell reads its lines through one
  std::shared_ptr<detail::SessionTable> table;   // where that entry lives
  host::AppHandle* handle = nullptr;
  running::RunningSessions* running = nullptr;
  ports::PortBook* ports = nullptr;
};

// Starts the reader thread and detaches it. The thread owns `reader` and `child`.
//
// Exit points of the thread:
//  - the shell has ended (found reaped between reads), end of output or a read error: the
//    session's PtyState entry is removed when it is still the one numbered `serial` (so the next
//    open spawns a fresh shell), the shell is reaped, and the entry's run, when it is still in
//    flight, ends: its port is released and "project-exited" carries the shell's exit code;
//  - PtyState::shutdown(): the thread ends after its current read without touching anything.
// The handle, RunningSessions and PortBook must stay alive until PtyState::shutdown() has
// returned (AppState's destructor calls it first).
Status start_session_reader(SessionReaderContext context, platform::FileHandle reader, platform::PtyChild child);

}  // namespace orlesk::pty_manager
