// Message parsing and answer composition of the WebSocket channel.
#include "hosts/serve/detail/wire.hpp"

namespace orlesk::serve::detail {

std::optional<IncomingCall> parse_call(std::string_view text) {
  // With exceptions off, text that is not JSON comes back as a discarded value instead of
  // throwing, so it is dropped by the next check.
  Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded() || !message.is_object()) return std::nullopt;
  auto id = message.find("id");
  if (id == message.end() || !(id->is_number() || id->is_string())) return std::nullopt;

  IncomingCall call;
  // The id is kept as its JSON text, so 7 stays 7 and "7" keeps its quotes when answer_message
  // echoes it back.
  call.id = id->dump();
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) {
    call.error = "the message has no command name (cmd)";
    return call;
  }
  call.cmd = cmd->get<std::string>();
  auto args = message.find("args");
  // An absent or null args leaves the default empty object.
  if (args != message.end() && !args->is_null()) {
    if (!args->is_object()) {
      call.error = "the arguments of " + call.cmd + " must be a JSON object";
      return call;
    }
    call.args = std::move(*args);
  }
  return call;
}

std::string answer_message(std::string_view id, const commands::Answer& answer) {
  std::string out = "{\"id\":";
  out += id;
  if (answer.ok) {
    out += ",\"ok\":";
    // An empty result is written as null so the message stays valid JSON.
    out += answer.json.empty() ? std::string_view("null") : std::string_view(answer.json);
  } else {
    out += ",\"err\":";
    // The replace handler swaps invalid UTF-8 in the error text instead of letting dump throw.
    out += Json(answer.error).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  out += "}";
  return out;
}

}  // namespace orlesk::serve::detail
