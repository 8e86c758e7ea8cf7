// The table behind PtyState, shared with session readers so that a reader never outlives
// what it touches. `gate` is a lifetime guard, not one of the state locks: readers hold it
// shared while they handle a chunk, shutdown takes it exclusively once and sets `closed`.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "infrastructure/pty_manager/pty_state.hpp"

namespace orlesk::pty_manager::detail {

struct SessionTable {
  mutable std::mutex mutex;
  std::unordered_map<std::string, PtySession> sessions;
  std::uint64_t next_serial = 1;

  std::shared_mutex gate;
  bool closed = false;  // guarded by gate

  // Takes the entry of `session_id` out when it is still the one numbered `serial`; the caller
  // drops it after the lock is released.
  std::optional<PtySession> take_if_current(const std::string& session_id, std::uint64_t serial);
  // The reader of entry `serial` found its shell ready: input held for a run is typed now.
  void shell_ready(const std::string& session_id, std::uint64_t serial);
  // The latest run of entry `serial`, if any.
  std::shared_ptr<SessionRun> latest_run(const std::string& session_id, std::uint64_t serial) const;
};

}  // namespace orlesk::pty_manager::detail
