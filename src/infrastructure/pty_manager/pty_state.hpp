// PtyState: the live pseudo-terminal sessions by session id. One mutex guards the table and is
// held while a write is queued or a terminal resized, neither of which blocks; it is never held
// while a shell is spawned.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/common/result.hpp"
#include "infrastructure/pty_manager/session_writer.hpp"
#include "platform/file_handle.hpp"
#include "platform/pty.hpp"

namespace orlesk::pty_manager {

namespace detail {
struct SessionTable;
}

// One live session: the writer of its terminal's input and the terminal itself (used only to
// resize).
struct PtySession {
  std::unique_ptr<SessionWriter> writer;
  platform::Pty master;
  platform::SessionProcesses processes;
  // The session's processes when the current run started; nothing before the first run.
  std::optional<std::vector<int>> before_run;
  std::uint64_t serial = 0;  // tells this entry from a later one under the same id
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
  // Queues the bytes for the session's writer (see SessionWriter::enqueue). An unknown id
  // succeeds without writing.
  Status write(const std::string& session_id, std::string_view bytes);
  // Notes the session's processes as they are now: a run starting now did not start them.
  void note_run_start(const std::string& session_id);
  // The session's processes and those that were there when its run started; nothing for an
  // unknown id or a session that never started a run.
  std::optional<std::pair<platform::SessionProcesses, std::vector<int>>> run_processes(const std::string& session_id);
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
