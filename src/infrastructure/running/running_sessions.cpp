// RunningSessions: one lock period per operation.
#include "infrastructure/running/running_sessions.hpp"

namespace orlesk::running {

RunId RunningSessions::register_run(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  // last_ is incremented before use, so the first run is 1 and no run is 0. Any earlier entry for
  // the session is overwritten.
  entries_[session_id] = Entry{++last_, false};
  return last_;
}

void RunningSessions::unregister_run(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  entries_.erase(session_id);
}

void RunningSessions::mark_started(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(session_id);
  if (it != entries_.end()) it->second.started = true;
}

std::optional<RunId> RunningSessions::finish_started(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(session_id);
  // An entry not yet marked started stays, so a finish seen before the start removes nothing.
  if (it == entries_.end() || !it->second.started) return std::nullopt;
  RunId run = it->second.run;
  entries_.erase(it);
  return run;
}

bool RunningSessions::finish(const std::string& session_id, RunId run) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(session_id);
  // Comparing run numbers keeps a late finish of an earlier run from removing a newer run
  // registered for the same session.
  if (it == entries_.end() || it->second.run != run) return false;
  entries_.erase(it);
  return true;
}

std::optional<bool> RunningSessions::started(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(session_id);
  if (it == entries_.end()) return std::nullopt;
  return it->second.started;
}

}  // namespace orlesk::running
