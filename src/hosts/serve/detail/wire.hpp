// The page's messages on the WebSocket: reading a call, writing an answer.
//   call:   {"id": 7, "cmd": "scan_folder", "args": {...}}
//   answer: {"id": 7, "ok": <result>}  or  {"id": 7, "err": "<text>"}
// Events ({"event": ..., "payload": ...}) come from the application handle; answers and events
// that wait together for one page are joined into a JSON array by its WsSession.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "adapters/commands/dispatcher.hpp"
#include "domain/common/json.hpp"

namespace orlesk::serve::detail {

struct IncomingCall {
  std::string id;                    // the id as JSON text, echoed back unchanged
  std::string cmd;
  Json args = Json::object();
  std::optional<std::string> error;  // the call is malformed: answer this error, run nothing
};

// The call in `text`; nothing when the message has no usable id (not JSON, not an object,
// no id, or an id that is not a number or a string): such messages are ignored.
std::optional<IncomingCall> parse_call(std::string_view text);

// The answer message; `answer.json` is spliced in as it is (already serialised).
std::string answer_message(std::string_view id, const commands::Answer& answer);

}  // namespace orlesk::serve::detail
