// SessionRun: the run's processes by start time and by the snapshots taken when it and the next
// run began.
#include "infrastructure/pty_manager/session_run.hpp"

#include <algorithm>

#include "platform/process_tree.hpp"

namespace orlesk::pty_manager {

void SessionRun::begin(std::vector<int> present) {
  std::lock_guard lock(mutex_);
  begun_ = true;
  begun_at_ = platform::process_clock_now();
  before_ = std::move(present);
}

bool SessionRun::begun() const {
  std::lock_guard lock(mutex_);
  return begun_;
}

bool SessionRun::began_after(int id, std::uint64_t started) const {
  // The snapshot settles a process that started in the same clock tick as the run.
  return started >= begun_at_ && std::find(before_.begin(), before_.end(), id) == before_.end();
}

void SessionRun::hand_over(const std::vector<int>& present) {
  std::lock_guard lock(mutex_);
  if (!begun_ || own_) return;
  std::vector<Stamp> own;
  for (int id : present) {
    auto started = platform::process_started(id);
    if (started && began_after(id, *started)) own.push_back({id, *started});
  }
  own_ = std::move(own);
}

std::vector<int> SessionRun::processes_among(const std::vector<int>& living) const {
  std::lock_guard lock(mutex_);
  std::vector<int> out;
  if (!begun_) return out;
  for (int id : living) {
    auto started = platform::process_started(id);
    if (!started) continue;
    const bool own = own_ ? std::find(own_->begin(), own_->end(), Stamp{id, *started}) != own_->end()
                          : began_after(id, *started);
    if (own) out.push_back(id);
  }
  return out;
}

}  // namespace orlesk::pty_manager
