// UTF-8 validation and lossy decoding following the well-formed byte sequence table.
#include "domain/common/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace orlesk {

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

// How many bytes at the start of `bytes` are ASCII, eight at a time where it can.
std::size_t ascii_prefix(std::string_view bytes) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t i = 0;
  for (std::uint64_t word; i + 8 <= bytes.size(); i += 8) {
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & kHighBits) break;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

}  // namespace

bool decode_utf8_char(std::string_view bytes, char32_t& code_point, std::size_t& length) {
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
      bytes.remove_prefix(ascii_prefix(bytes));
      continue;
    }
    Scan s = scan(bytes);
    if (s.complete == 0) return false;
    bytes.remove_prefix(s.complete);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    if (static_cast<unsigned char>(bytes[0]) < 0x80) {
      const std::size_t ascii = ascii_prefix(bytes);
      out.append(bytes.substr(0, ascii));
      bytes.remove_prefix(ascii);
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

std::size_t incomplete_utf8_tail(std::string_view bytes) {
  // The last byte that is not a continuation byte, among the last four.
  const std::size_t n = bytes.size();
  std::size_t start = n;
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    if ((static_cast<unsigned char>(bytes[n - back]) & 0xC0) != 0x80) {
      start = n - back;
      break;
    }
  }
  if (start == n) return 0;
  const auto lead = static_cast<unsigned char>(bytes[start]);
  if (lead < 0xC2 || lead > 0xF4) return 0;
  Scan s = scan(bytes.substr(start));
  // Ill-formed only because the end came first: every byte up to the end belongs to it.
  return s.complete == 0 && s.subpart == n - start ? n - start : 0;
}

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    Scan s = scan(bytes);
    if (s.complete != 0) {
      out += s.code_point;
      bytes.remove_prefix(s.complete);
    } else {
      out += U'\uFFFD';
      bytes.remove_prefix(s.subpart);
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t cp : code_points) append_utf8(out, cp);
  return out;
}

}  // namespace orlesk
