// RunningSessions: the sessions whose run command is in flight, each with its started flag.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

namespace orlesk::running {

class RunningSessions {
 public:
  // Inserts `session_id` with started = false, or resets started when present.
  void register_run(const std::string& session_id);
  // Removes `session_id` if present.
  void unregister_run(const std::string& session_id);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, bool> started_;
};

}  // namespace orlesk::running
