// PtyState: the live pseudo-terminal sessions by session id. One mutex guards the table and is
// held while a write is queued or a terminal resized, neither of which blocks; it is never held
// while a shell is spawned.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "domain/common/result.hpp"
#include "infrastructure/pty_manager/session_run.hpp"
#include "infrastructure/pty_manager/session_writer.hpp"
#include "platform/file_handle.hpp"
#include "platform/pty.hpp"

namespace orlesk::pty_manager {

namespace detail {
struct SessionTable;
}

// One live session: the writer of its terminal's input, the terminal itself (used only to
// resize), its processes, and its latest run.
struct PtySession {
  std::unique_ptr<SessionWriter> writer;
  platform::Pty master;
  platform::SessionProcesses processes;
  bool ready = false;                // the shell has run its start-up files and waits for input
  std::string held;                  // a start's input, typed once the shell is ready
  std::shared_ptr<SessionRun> run;   // the latest run typed (or held) for this shell
  std::uint64_t serial = 0;          // tells this entry from a later one under the same id
};

class PtyState {
 public:
  PtyState();
  // Calls end_all_processes() and shutdown().
  ~PtyState();
  PtyState(const PtyState&) = delete;
  PtyState& operator=(const PtyState&) = delete;

  bool contains(const std::string& session_id) const;
  // Inserts the session under `session_id`, replacing (and dropping) an entry of the same id.
  // Answers the new entry's serial number.
  std::uint64_t insert(const std::string& session_id, std::unique_ptr<SessionWriter> writer, platform::Pty master,
                       platform::SessionProcesses processes = {});
  // Removes the entry of `session_id` only when it is still the one numbered `serial`.
  bool remove_if_current(const std::string& session_id, std::uint64_t serial);
  // Queues the bytes for the session's writer (see SessionWriter::enqueue), behind a start's
  // input held for the shell, if any. An unknown id succeeds without writing.
  Status write(const std::string& session_id, std::string_view bytes);
  // Makes `run` the session's latest run and types `input` for it: at once when the shell is
  // ready, else once its reader finds it ready (input held earlier for another run is dropped).
  // The run begins, with the session's processes noted, when its input is queued. An unknown id
  // is an error: the shell has ended.
  Status type_run(const std::string& session_id, std::shared_ptr<SessionRun> run, std::string input);
  // What a Stop finds of the session's latest run.
  struct StoppedRun {
    bool was_held = false;                  // its input was still held: dropped now, never typed
    std::shared_ptr<SessionRun> run;        // the run, when its input was typed
    platform::SessionProcesses processes;   // the session's
  };
  StoppedRun stop_run(const std::string& session_id);
  // Ends every process of every session (the shells included): asks them to end, and ends
  // those still there after a second at once.
  void end_all_processes();
  // Resizes the session's terminal with the lock held. An unknown id succeeds.
  Status resize(const std::string& session_id, platform::TerminalSize size);

  // Where the session shells' start-up files of our own are kept (empty: none are used). Set
  // before the first session opens.
  void set_shell_integration_dir(std::filesystem::path dir) { shell_integration_dir_ = std::move(dir); }
  const std::filesystem::path& shell_integration_dir() const noexcept { return shell_integration_dir_; }

  // Stops every session reader from touching shared state again: after this returns, readers
  // only finish their blocking read and end. Called before the objects that readers use (the
  // other state objects, the application handle) go away. Idempotent.
  void shutdown() noexcept;

  // Shared with the session readers, which may outlive this object.
  const std::shared_ptr<detail::SessionTable>& table() const noexcept { return table_; }

 private:
  std::shared_ptr<detail::SessionTable> table_;
  std::filesystem::path shell_integration_dir_;
};

}  // namespace orlesk::pty_manager
