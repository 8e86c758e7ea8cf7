// UTF-8 validation and lossy decoding following the well-formed byte sequence table.
#include "domain/shell_marks/utf8_text.hpp"

namespace orlesk::shell_marks {

namespace {

// How many bytes of a well-formed sequence start at `bytes` (0 when the first byte is not a
// lead byte), and the length of the maximal subpart that is well-formed so far.
struct Scan {
  std::size_t complete = 0;  // length of the full well-formed sequence, 0 when ill-formed
  std::size_t subpart = 1;   // bytes to replace by one U+FFFD when ill-formed
  char32_t code_point = 0;
};

Scan scan(std::string_view bytes) {
  Scan s;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = b(0);
  if (lead < 0x80) {
    s.complete = 1;
    s.code_point = lead;
    return s;
  }
  std::size_t need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return s;  // not a lead byte: one replacement for this byte
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (i >= bytes.size()) {
      s.subpart = i;  // incomplete at the end
      return s;
    }
    unsigned char c = b(i);
    if (c < lo || c > hi) {
      s.subpart = i;
      return s;
    }
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (c & 0x3F);
  }
  s.complete = need + 1;
  s.code_point = cp;
  return s;
}

}  // namespace

bool decode_one(std::string_view bytes, char32_t& code_point, std::size_t& length) {
  if (bytes.empty()) return false;
  Scan s = scan(bytes);
  if (s.complete == 0) return false;
  code_point = s.code_point;
  length = s.complete;
  return true;
}

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    if (static_cast<unsigned char>(bytes[0]) < 0x80) {
      bytes.remove_prefix(1);
      continue;
    }
    Scan s = scan(bytes);
    if (s.complete == 0) return false;
    bytes.remove_prefix(s.complete);
  }
  return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    if (static_cast<unsigned char>(bytes[0]) < 0x80) {
      out += bytes[0];
      bytes.remove_prefix(1);
      continue;
    }
    Scan s = scan(bytes);
    if (s.complete != 0) {
      out.append(bytes.substr(0, s.complete));
      bytes.remove_prefix(s.complete);
    } else {
      out += "\xEF\xBF\xBD";
      bytes.remove_prefix(s.subpart);
    }
  }
  return out;
}

}  // namespace orlesk::shell_marks
