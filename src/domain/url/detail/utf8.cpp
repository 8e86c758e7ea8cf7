// UTF-8 decoding (replacing invalid sequences) and encoding.
#include "domain/url/detail/utf8.hpp"

namespace orlesk::url::detail {

// Lead bytes C2–DF, E0–EF and F0–F4 open 2-, 3- and 4-byte sequences; C0, C1, F5–FF and lone
// continuation bytes each become one U+FFFD.
std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      out += static_cast<char32_t>(b0);
      ++i;
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    // The narrowed second-byte ranges exclude overlong forms (E0, F0), surrogates (ED) and code
    // points past U+10FFFF (F4).
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 1;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 2;
      cp = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 3;
      cp = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool bad = false;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= s.size()) { bad = true; break; }
      auto b = static_cast<unsigned char>(s[j]);
      unsigned char l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
      if (b < l || b > h) { bad = true; break; }
      cp = (cp << 6) | (b & 0x3F);
    }
    if (bad) {
      out += U'\uFFFD';
      // j stops at the offending byte, which is then read again as a new start: the bytes E2 41
      // give U+FFFD and then 'A'.
      i = j;  // the maximal subsequence read so far is one replacement
      continue;
    }
    out += cp;
    i = j;
  }
  return out;
}

// Packs the code point into the lead and continuation bit fields: U+00FC becomes the bytes C3 BC.
void append_utf8(std::string& out, char32_t cp) {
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

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) append_utf8(out, cp);
  return out;
}

// All-ASCII text is copied as is; otherwise the decode and re-encode round trip turns each invalid
// sequence into one U+FFFD.
std::string sanitize_utf8(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(text);
  return encode_utf8(decode_utf8(text));
}

}  // namespace orlesk::url::detail
