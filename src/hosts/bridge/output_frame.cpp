// Writing and reading the records of terminal output frames.
#include "hosts/bridge/output_frame.hpp"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "domain/common/utf8.hpp"
#include "hosts/bridge/envelope.hpp"

namespace orlesk::bridge {

namespace {

void append_u32(std::string& out, std::size_t value) {
  if (value > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("output record part over 4 GiB");
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

std::size_t read_u32(std::string_view bytes) noexcept {
  std::size_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

// Appends `bytes` as valid UTF-8. Terminal output is almost always valid: checked in one pass
// and copied whole; otherwise rebuilt with replacements.
void append_valid_utf8(std::string& out, std::string_view bytes) {
  if (is_valid_utf8(bytes)) out += bytes;
  else out += utf8_lossy(bytes);
}

}  // namespace

std::string output_record(std::string_view session_id, std::string_view text) {
  std::string out;
  out.reserve(kOutputRecordHeaderBytes + session_id.size() + text.size());
  // The lengths come first, so they are filled in once the parts are in their final form.
  out.resize(kOutputRecordHeaderBytes);
  append_valid_utf8(out, session_id);
  const std::size_t id_bytes = out.size() - kOutputRecordHeaderBytes;
  append_valid_utf8(out, text);
  std::string header;
  append_u32(header, id_bytes);
  append_u32(header, out.size() - kOutputRecordHeaderBytes - id_bytes);
  out.replace(0, kOutputRecordHeaderBytes, header);
  return out;
}

std::optional<OutputRecord> read_output_record(std::string_view& frame) noexcept {
  if (frame.size() < kOutputRecordHeaderBytes) return std::nullopt;
  const std::size_t id_bytes = read_u32(frame);
  const std::size_t text_bytes = read_u32(frame.substr(4));
  const std::size_t rest = frame.size() - kOutputRecordHeaderBytes;
  if (id_bytes > rest || text_bytes > rest - id_bytes) return std::nullopt;
  OutputRecord record{frame.substr(kOutputRecordHeaderBytes, id_bytes),
                      frame.substr(kOutputRecordHeaderBytes + id_bytes, text_bytes)};
  frame.remove_prefix(kOutputRecordHeaderBytes + id_bytes + text_bytes);
  return record;
}

std::string output_record_json(std::string_view record) {
  auto record_left = record;
  auto read = read_output_record(record_left);
  if (!read || !record_left.empty()) return {};
  return output_event_message(read->session_id, read->text);
}

}  // namespace orlesk::bridge
