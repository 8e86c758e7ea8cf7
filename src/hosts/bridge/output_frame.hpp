// Terminal output in binary form: what a socket carries instead of a "pty-output" event's JSON
// text, so that the page reads the output's bytes without unescaping them. A frame holds one
// record or several back to back, in the order the output came; each record is
//
//   u32 big-endian  length of the session id in bytes (n)
//   u32 big-endian  length of the text in bytes (m)
//   n bytes         the session id, UTF-8
//   m bytes         the text, UTF-8 (invalid sequences already replaced by U+FFFD)
//
// The record is made once per event and shared by every page, so a frame is written from the
// records themselves without another copy. Hosts that cannot carry bytes turn a record back
// into the event's JSON text (output_record_json).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orlesk::bridge {

inline constexpr std::size_t kOutputRecordHeaderBytes = 8;

// The record of one piece of a session's output; invalid UTF-8 in either part is replaced.
std::string output_record(std::string_view session_id, std::string_view text);

struct OutputRecord {
  std::string_view session_id;
  std::string_view text;
};

// Reads the record at the start of `frame` and moves `frame` past it. Nullopt, with `frame`
// unchanged, when `frame` does not begin with a whole record.
std::optional<OutputRecord> read_output_record(std::string_view& frame) noexcept;

// The "pty-output" event message of a record made by output_record (see event_message);
// an empty string when `record` is not one whole record.
std::string output_record_json(std::string_view record);

}  // namespace orlesk::bridge
