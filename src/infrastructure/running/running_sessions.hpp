// RunningSessions: the sessions whose run command is in flight, each with the number of its run
// and its started flag (set when the shell announces that a command started). Guards itself
// with one mutex.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace orlesk::running {

// Tells one run from every other, of any session, for the life of the process. Never 0.
using RunId = std::uint64_t;

class RunningSessions {
 public:
  // Inserts `session_id` with started = false under a new run number, replacing an entry there
  // was (a second start resets the flag). Answers the new run's number.
  RunId register_run(const std::string& session_id);
  // Removes `session_id` if present.
  void unregister_run(const std::string& session_id);
  // Sets started when `session_id` is present.
  void mark_started(const std::string& session_id);
  // Removes `session_id` when it is present with started set, and answers the number of the run
  // that ended. A finish before the start (a prompt's own mark) changes nothing.
  std::optional<RunId> finish_started(const std::string& session_id);
  // Removes `session_id` when its entry is run `run`, started or not (its shell is gone), and
  // says whether it did.
  bool finish(const std::string& session_id, RunId run);
  // The started flag, or nothing when absent.
  std::optional<bool> started(const std::string& session_id);

 private:
  struct Entry {
    RunId run = 0;
    bool started = false;
  };
  std::mutex mutex_;
  RunId last_ = 0;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace orlesk::running
