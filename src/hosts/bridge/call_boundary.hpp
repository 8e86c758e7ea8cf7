// Where a page's calls enter the core, whatever carries them: a message is read as a call and
// routed to the shell services (plugin: names) or to the commands, and its one answer comes
// back as the message to deliver. A host adds only its transport.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "adapters/commands/dispatcher.hpp"
#include "hosts/bridge/shell_services.hpp"

namespace orlesk::bridge {

class CallBoundary {
 public:
  // Called exactly once per message, with the answer message, on any thread.
  using Deliver = std::function<void(std::string)>;

  CallBoundary(commands::Dispatcher& dispatcher, ShellServices& services)
      : dispatcher_(dispatcher), services_(services) {}

  // Thread-safe; returns at once. Every message is answered exactly once: a malformed one
  // with its error, under its id where one can be read and under the id null otherwise; one
  // longer than kMaxMessageBytes is not read at all.
  void receive(std::string_view text, Deliver deliver);
  // Answers a message that carries no text at all (a channel that also takes other values)
  // with `error` under the id null.
  static void refuse(std::string_view error, const Deliver& deliver);

  // From now on every call is answered with "Orlesk is ending" and nothing runs: the program is
  // ending its sessions and must not start new ones. Thread-safe.
  void stop_taking_calls() noexcept { stopped_ = true; }

 private:
  commands::Dispatcher& dispatcher_;
  ShellServices& services_;
  std::atomic<bool> stopped_{false};
};

}  // namespace orlesk::bridge
