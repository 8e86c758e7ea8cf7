// SessionRun: the run's processes by the snapshots taken when it and the next run began.
#include "infrastructure/pty_manager/session_run.hpp"

#include <algorithm>

namespace orlesk::pty_manager {

namespace {

bool contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

void SessionRun::begin(std::vector<int> present) {
  std::lock_guard lock(mutex_);
  begun_ = true;
  before_ = std::move(present);
}

bool SessionRun::begun() const {
  std::lock_guard lock(mutex_);
  return begun_;
}

void SessionRun::hand_over(const std::vector<int>& present) {
  std::lock_guard lock(mutex_);
  if (!begun_ || own_) return;
  std::vector<int> own;
  for (int id : present) {
    if (!contains(before_, id)) own.push_back(id);
  }
  own_ = std::move(own);
}

std::vector<int> SessionRun::processes_among(const std::vector<int>& living) const {
  std::lock_guard lock(mutex_);
  std::vector<int> out;
  if (!begun_) return out;
  for (int id : living) {
    if (own_ ? contains(*own_, id) : !contains(before_, id)) out.push_back(id);
  }
  return out;
}

}  // namespace orlesk::pty_manager
