// PtyState: the live pseudo-terminal sessions by session id. Guards itself with one mutex.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

namespace orlesk::pty_manager {

struct PtySession {};

class PtyState {
 public:
  bool contains(const std::string& session_id);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, PtySession> sessions_;
};

}  // namespace orlesk::pty_manager
