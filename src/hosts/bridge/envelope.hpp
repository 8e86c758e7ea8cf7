// The messages between a page and the core, the same for every host:
//   call:   {"id": 7, "cmd": "scan_folder", "args": {...}}
//   answer: {"id": 7, "ok": <result>}  or  {"id": 7, "err": "<text>"}
//   event:  {"event": "pty-output", "payload": {...}}
// Messages that wait together for one page may leave as one JSON array of them, in order, up
// to kMaxBatchBytes (see Outbox); the page takes either form. Where the transport carries
// bytes, terminal output leaves as binary frames instead (see output_frame.hpp).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/commands/dispatcher.hpp"
#include "domain/common/json.hpp"

namespace orlesk::bridge {

inline constexpr std::size_t kMaxBatchBytes = 256u << 10;
// Output records leave in smaller batches: the browser makes each binary message one buffer
// outside the script heap, and large ones made for longer tasks and more collections there.
inline constexpr std::size_t kMaxOutputFrameBytes = 64u << 10;

// The largest message a page may send. The largest legitimate call is saving the workspace
// list: about 445 KB for 500 projects with long paths and every member filled in; this is
// ten times that, so that reading a hostile message cannot take much more memory.
inline constexpr std::size_t kMaxMessageBytes = 4608u << 10;

struct IncomingCall {
  std::string id = "null";           // the id as JSON text, echoed back unchanged
  std::string cmd;
  Json args = Json::object();
  std::optional<std::string> error;  // the call is malformed: answer this error, run nothing
};

// The call in `text`. Every message yields one: a message that is not a JSON object or has
// no usable id (a number or a string) is a call with the id null and an error naming what
// was wrong, so that it is still answered. A lone UTF-16 surrogate escape ("\udc00", which
// JSON.stringify writes for a broken string) is read as U+FFFD, as a browser encodes such a
// string itself.
IncomingCall parse_call(std::string_view text);

// The answer message; `answer.json` is spliced in as it is (already serialised).
std::string answer_message(std::string_view id, const commands::Answer& answer);

// The event message (invalid UTF-8 replaced).
std::string event_message(std::string_view event, const Json& payload);

// The "pty-output" event of a terminal's text: the same message as event_message with the
// payload {"project_id": session_id, "data": text with invalid UTF-8 replaced}, written from
// the bytes in one pass.
std::string output_event_message(std::string_view session_id, std::string_view text);

// One message on its way to a page, in one of two forms. kJson: JSON text. kOutput: a
// "pty-output" event kept as its binary record (see output_frame.hpp), which a socket carries
// as bytes and another transport turns back into the event's JSON text. Only messages of one
// kind are batched together, so each batch leaves in one form; the order of all messages
// stays that of the queue.
struct Message {
  enum class Kind { kJson, kOutput };
  Kind kind = Kind::kJson;
  std::shared_ptr<const std::string> text;  // shared by every page it goes to

  static Message json(std::string text) { return {Kind::kJson, std::make_shared<const std::string>(std::move(text))}; }
  // A piece of a session's output (invalid UTF-8 replaced).
  static Message output(std::string_view session_id, std::string_view text);
  std::size_t size() const noexcept { return text ? text->size() : 0; }
};

// The JSON text of a batch: the message itself when alone, else the JSON array of them; output
// records become their event's JSON text. `out` is reused between batches.
std::string_view batch_text(const std::vector<Message>& batch, std::string& out);

}  // namespace orlesk::bridge
