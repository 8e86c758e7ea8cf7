// Percent-encode sets and the encoding and decoding of URL components.
#include "domain/url/percent_encoding.hpp"

#include "domain/common/ascii.hpp"

namespace orlesk::url {

bool in_encode_set(unsigned char b, EncodeSet set) {
  // Bytes outside printable ASCII belong to every set, so each byte of a non-ASCII character is
  // encoded on its own, one %XX per byte.
  if (b < 0x20 || b > 0x7E) return true;
  switch (set) {
    case EncodeSet::kC0Control:
      return false;
    case EncodeSet::kFragment:
      return b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
    case EncodeSet::kQuery:
      return b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
    case EncodeSet::kSpecialQuery:
      // Larger sets reuse a smaller one by recursion; the deepest chain, kUserinfo to kPath to
      // kQuery, is three calls.
      return in_encode_set(b, EncodeSet::kQuery) || b == '\'';
    case EncodeSet::kPath:
      return in_encode_set(b, EncodeSet::kQuery) || b == '?' || b == '^' || b == '`' || b == '{' || b == '}';
    case EncodeSet::kUserinfo:
      // The range '[' to ']' covers '[', '\' and ']'.
      return in_encode_set(b, EncodeSet::kPath) || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' ||
             (b >= '[' && b <= ']') || b == '|';
  }
  // Reached only for a value outside the enumerators, and such a byte is encoded.
  return true;
}

void percent_encode_into(std::string& out, std::string_view text, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (in_encode_set(b, set)) {
      out += '%';
      // High nibble first, then low: byte 0xE9 gives "%E9" and space (0x20) gives "%20".
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  percent_encode_into(out, text, set);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The test i + 2 < size needs both digits inside the text, so a '%' near the end stays
    // literal. Either case decodes: "%2f" and "%2F" both give '/'.
    if (text[i] == '%' && i + 2 < text.size() && ascii::is_hex_digit(text[i + 1]) && ascii::is_hex_digit(text[i + 2])) {
      // The decoded bytes are not checked as UTF-8, so "%FF" yields the single byte 0xFF.
      out += static_cast<char>(ascii::hex_value(text[i + 1]) * 16 + ascii::hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace orlesk::url
