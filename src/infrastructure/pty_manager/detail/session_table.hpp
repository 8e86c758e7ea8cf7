// The table behind PtyState, shared with session readers so that a reader never outlives
// what it touches. `gate` is a lifetime guard, not one of the state locks: readers hold it
// shared while they handle a chunk, shutdown takes it exclusively once and sets `closed`.
#pragma once

#include <cstdint>
#include <mutex>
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
};

}  // namespace orlesk::pty_manager::detail
