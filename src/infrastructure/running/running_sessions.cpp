#include "infrastructure/running/running_sessions.hpp"

namespace orlesk::running {

void RunningSessions::register_run(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  started_[session_id] = false;
}

void RunningSessions::unregister_run(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  started_.erase(session_id);
}

}  // namespace orlesk::running
