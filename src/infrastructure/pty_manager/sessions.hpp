// The terminal-session operations behind the terminal commands: open a session's shell,
// write to it, resize it, start a run command in it and stop it.
//
// Locking: PtyState, RunningSessions and PortBook each guard themselves; these functions take
// them one after another and never two at once. The PortBook lock is held across all probes
// of one booking.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/common/project_type.hpp"
#include "domain/common/result.hpp"
#include "infrastructure/host/app_handle.hpp"
#include "infrastructure/ports/port_book.hpp"
#include "infrastructure/ports/port_record.hpp"
#include "infrastructure/pty_manager/pty_state.hpp"
#include "infrastructure/running/running_sessions.hpp"
#include "platform/pty.hpp"

namespace orlesk::pty_manager {

// What the session reader needs besides the session table. `handle` must outlive every
// session (hosts keep it for the life of the process; AppState shuts readers out first).
struct SessionServices {
  host::AppHandle& handle;
  PtyState& pty;
  running::RunningSessions& running;
  ports::PortBook& ports;
};

// Spawns the session shell in `folder` on a 24 x 80 terminal unless `session_id` already has
// a live session (then nothing happens and `folder` is unused). A shell that cannot start
// (missing folder, missing shell program, no pseudo terminal) is an error with the system's
// text and leaves no session behind.
Status open_session_shell(const SessionServices& services, const std::string& session_id, const std::string& folder);

// The bytes as typed input. Unknown ids succeed without effect.
Status write_session(PtyState& pty, const std::string& session_id, std::string_view bytes);
// Unknown ids succeed without effect; other sizes go to the terminal unchanged.
Status resize_session(PtyState& pty, const std::string& session_id, platform::TerminalSize size);

// How long the processes a run started get after Ctrl-C before they are asked to end
// (SIGTERM), and after that before they are ended at once (SIGKILL).
inline constexpr std::chrono::milliseconds kStopGrace{2000};
inline constexpr std::chrono::milliseconds kKillGrace{3000};

// Drops the session's run entry, types Ctrl-C and answers at once (with the error of typing it,
// if any: the rest goes on). The processes of the session's latest run (SessionRun: never the
// shell, what its start-up files started, nor what a later run starts) that are still alive
// after kStopGrace are asked to end, and ended at once kKillGrace later; that run's port record
// is released when none is left (at once for an unknown id or a session that never typed a run,
// whose processes are left alone).
// A run whose command is still held for a starting shell is dropped untyped, without Ctrl-C.
Status stop_project(PtyState& pty, ports::PortBook& ports, running::RunningSessions& running,
                    const std::string& session_id);

struct StartRequest {
  std::string session_id;
  std::string project_name;
  ProjectType type = ProjectType::kUnknown;  // only Spring Boot, Angular and Flutter change the command
  std::string command;
  std::string path;
  std::uint16_t preferred = 0;
  // The port a restarted run had: booked again when it is free, whatever `preferred` is.
  std::optional<std::uint16_t> keep_port;
};

// Registers the run, books a port for a server command (rewriting the command for it), opens
// the session's shell if needed, and types Ctrl-U, the command line and a carriage return: at
// once into a ready shell, else once the new shell has run its start-up files (the session
// reader tells). A failure leaves neither a port record nor a run entry for the id.
Result<ports::PortRecord> start_project(const SessionServices& services, const StartRequest& request);

}  // namespace orlesk::pty_manager
