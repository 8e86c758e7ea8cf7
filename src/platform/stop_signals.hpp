// The requests to end the process: SIGTERM, SIGINT and SIGHUP on POSIX (logout, `kill`,
// Ctrl-C, a closed terminal); Ctrl-C, Ctrl-Break, a closed console, logoff and shutdown on
// Windows. The callback runs on a thread of its own, never inside a signal handler, so it may
// take locks and block.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::platform {

class StopSignals {
 public:
  // What asked the process to end, as a short name ("SIGTERM", "logoff").
  using OnStop = std::function<void(std::string_view what)>;

  // Starts watching; `on_stop` is called for every request, the first and any later one. One
  // watcher per process at a time. The error text is the system's.
  static Result<std::unique_ptr<StopSignals>> watch(OnStop on_stop);
  // Gives the requests back to the system's default handling. Not from within `on_stop`.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  struct State;

 private:
  explicit StopSignals(std::unique_ptr<State> state) noexcept;
  std::unique_ptr<State> state_;
};

}  // namespace orlesk::platform
