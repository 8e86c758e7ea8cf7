// Reading calls, writing answers, events and batches.
#include "hosts/bridge/envelope.hpp"

#include "domain/common/json_limits.hpp"
#include "domain/common/json_writer.hpp"

namespace orlesk::bridge {

std::optional<IncomingCall> parse_call(std::string_view text) {
  // Values nested deeper than the limit are dropped while parsing (a page's calls never nest
  // that deep), so a hostile message cannot build a tree whose copies exhaust the stack; the
  // id at the top stays readable, and the call is answered with an error.
  bool too_deep = false;
  auto limit = [&too_deep](int depth, Json::parse_event_t, Json&) {
    if (static_cast<std::size_t>(depth) <= kMaxJsonDepth) return true;
    too_deep = true;
    return false;
  };
  Json message = Json::parse(text, limit, /*allow_exceptions=*/false);
  if (message.is_discarded() || !message.is_object()) return std::nullopt;
  auto id = message.find("id");
  if (id == message.end() || !(id->is_number() || id->is_string())) return std::nullopt;

  IncomingCall call;
  call.id = id->dump();
  if (too_deep) {
    call.error = "the message is nested too deeply";
    return call;
  }
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) {
    call.error = "the message has no command name (cmd)";
    return call;
  }
  call.cmd = cmd->get<std::string>();
  auto args = message.find("args");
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
    out += answer.json.empty() ? std::string_view("null") : std::string_view(answer.json);
  } else {
    out += ",\"err\":";
    append_json_string(out, answer.error);
  }
  out += "}";
  return out;
}

std::string event_message(std::string_view event, const Json& payload) {
  // Written directly rather than through a Json envelope: no copy of the payload, and its
  // text (terminal output, mostly) is copied in runs instead of escaped byte by byte.
  std::string out = "{\"event\":";
  append_json_string(out, event);
  out += ",\"payload\":";
  append_json(out, payload);
  out += '}';
  return out;
}

std::string_view batch_text(const std::vector<Message>& batch, std::string& out) {
  if (batch.size() == 1) return *batch.front();
  out.clear();
  out += '[';
  for (const auto& text : batch) {
    out += *text;
    out += ',';
  }
  if (batch.empty()) out += ']';
  else out.back() = ']';
  return out;
}

}  // namespace orlesk::bridge
