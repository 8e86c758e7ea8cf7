// RunningSessions: one lock period per operation.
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

void RunningSessions::mark_started(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  auto it = started_.find(session_id);
  if (it != started_.end()) it->second = true;
}

bool RunningSessions::finish_started(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  auto it = started_.find(session_id);
  if (it == started_.end() || !it->second) return false;
  started_.erase(it);
  return true;
}

std::optional<bool> RunningSessions::started(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  auto it = started_.find(session_id);
  if (it == started_.end()) return std::nullopt;
  return it->second;
}

}  // namespace orlesk::running
