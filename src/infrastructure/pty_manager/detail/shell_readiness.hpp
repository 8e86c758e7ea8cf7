// ShellReadiness: when a new session's shell has run its start-up files and waits for its first
// line of input. A command typed earlier would be echoed by the terminal and again by the line
// editor, and what the start-up files start would count as the run's.
#pragma once

#include <chrono>
#include <optional>

namespace orlesk::pty_manager::detail {

class ShellReadiness {
 public:
  using Clock = std::chrono::steady_clock;
  // Quiet after output that a shell without a line editor shows before it waits (its prompt).
  static constexpr std::chrono::milliseconds kQuiet{300};
  // A shell that shows nothing of the kind counts as ready this long after it started.
  static constexpr std::chrono::milliseconds kLimit{10000};

  // `line_editor`: the shell reads its lines through one, which the platform sees waiting.
  ShellReadiness(Clock::time_point started, bool line_editor) : started_(started), line_editor_(line_editor) {}

  // The shell printed something at `now`.
  void output(Clock::time_point now) { last_output_ = now; }

  // Whether the shell is ready at `now`; once it is, it stays so. `awaits_input`: the platform's
  // look (platform::shell_awaits_input), nothing when it cannot tell.
  bool ready(Clock::time_point now, std::optional<bool> awaits_input) {
    if (ready_) return true;
    const bool quiet_prompt = (!line_editor_ || !awaits_input) && last_output_ && now - *last_output_ >= kQuiet;
    ready_ = awaits_input.value_or(false) || quiet_prompt || now - started_ >= kLimit;
    return ready_;
  }

 private:
  Clock::time_point started_;
  bool line_editor_;
  std::optional<Clock::time_point> last_output_;
  bool ready_ = false;
};

}  // namespace orlesk::pty_manager::detail
