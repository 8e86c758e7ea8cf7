// Where a page's calls enter the core, whatever carries them: a message is read as a call and
// routed to the shell services (plugin: names) or to the commands, and its one answer comes
// back as the message to deliver. A host adds only its transport.
#pragma once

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

 private:
  commands::Dispatcher& dispatcher_;
  ShellServices& services_;
};

}  // namespace orlesk::bridge
