// RunningSessions: the sessions whose run command is in flight, each with its started flag
// (set when the shell announces that a command started). Guards itself with one mutex.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace orlesk::running {

class RunningSessions {
 public:
  // Inserts `session_id` with started = false, or resets started when present.
  void register_run(const std::string& session_id);
  // Removes `session_id` if present.
  void unregister_run(const std::string& session_id);
  // Sets started when `session_id` is present.
  void mark_started(const std::string& session_id);
  // Removes `session_id` when it is present with started set, and says whether it did: the
  // run has ended. A finish before the start (a prompt's own mark) changes nothing.
  bool finish_started(const std::string& session_id);
  // The started flag, or nothing when absent.
  std::optional<bool> started(const std::string& session_id);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, bool> started_;
};

}  // namespace orlesk::running
