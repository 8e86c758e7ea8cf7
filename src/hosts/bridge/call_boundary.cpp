// Routing of one incoming message.
#include "hosts/bridge/call_boundary.hpp"

#include "hosts/bridge/envelope.hpp"

namespace orlesk::bridge {

void CallBoundary::receive(std::string_view text, Deliver deliver) {
  IncomingCall call;
  try {
    // An oversized message is refused before any parsing, so no id is read from it.
    if (text.size() > kMaxMessageBytes) {
      call.error = "the message is " + std::to_string(text.size()) + " bytes long; at most " +
                   std::to_string(kMaxMessageBytes) + " are accepted";
    } else {
      call = parse_call(text);
    }
  } catch (const std::exception& e) {  // out of memory while parsing
    call.error = std::string("the message cannot be read: ") + e.what();
  }
  // The reply owns the deliver callback and the parsed id, so whichever branch below answers the
  // message, the answer goes out under that id.
  auto reply = [deliver = std::move(deliver), id = call.id](commands::Answer answer) {
    deliver(answer_message(id, answer));
  };
  // Read errors are answered before the stop check, so a malformed message still gets its own
  // error while the program is ending.
  if (call.error) {
    reply({.ok = false, .json = {}, .error = *call.error});
  } else if (stopped_) {
    reply({.ok = false, .json = {}, .error = "Orlesk is ending"});
  } else if (call.cmd.starts_with("plugin:")) {
    services_.dispatch(std::move(call.cmd), std::move(call.args), std::move(reply));
  } else {
    dispatcher_.dispatch(std::move(call.cmd), std::move(call.args), std::move(reply));
  }
}

void CallBoundary::refuse(std::string_view error, const Deliver& deliver) {
  // "null" is passed as raw JSON text for the id, so the answer reads {"id":null,…}.
  deliver(answer_message("null", {.ok = false, .json = {}, .error = std::string(error)}));
}

}  // namespace orlesk::bridge
