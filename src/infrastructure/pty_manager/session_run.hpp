// SessionRun: one run typed into a session's shell, and which of the session's processes are
// its own. They are what a Stop may signal: the processes that started after the run's command
// line was typed and, once a later run's command line was typed into the same shell, only
// those the run had by then. Processes are told apart by id and start time, so a process that
// got the id of one of the run's after it ended is never the run's. The shell, what its
// start-up files started and what a later run starts are never the run's.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "infrastructure/running/running_sessions.hpp"

namespace orlesk::pty_manager {

class SessionRun {
 public:
  explicit SessionRun(running::RunId id) : id_(id) {}
  SessionRun(const SessionRun&) = delete;
  SessionRun& operator=(const SessionRun&) = delete;

  running::RunId id() const noexcept { return id_; }

  // The run's command line is typed now; `present` are the session's processes at this moment.
  void begin(std::vector<int> present);
  // Whether the command line has been typed: a run held until its shell is ready has none.
  bool begun() const;
  // A later run's command line is typed into the same shell now; `present` as for begin().
  void hand_over(const std::vector<int>& present);
  // The run's processes among `living`, the session's living processes now. Thread-safe.
  std::vector<int> processes_among(const std::vector<int>& living) const;

 private:
  const running::RunId id_;
  mutable std::mutex mutex_;
  struct Stamp {
    int id;
    std::uint64_t started;
    bool operator==(const Stamp&) const = default;
  };

  // Whether `id`, started at `started`, is the run's when no later run has begun.
  bool began_after(int id, std::uint64_t started) const;

  bool begun_ = false;
  std::uint64_t begun_at_ = 0;               // process_clock_now() when the run began
  std::vector<int> before_;                  // the session's processes when the run began
  std::optional<std::vector<Stamp>> own_;    // the run's processes when a later run began
};

}  // namespace orlesk::pty_manager
