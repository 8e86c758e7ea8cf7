#include "infrastructure/pty_manager/pty_state.hpp"

namespace orlesk::pty_manager {

bool PtyState::contains(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  return sessions_.count(session_id) != 0;
}

}  // namespace orlesk::pty_manager
