// Branch-name rule: byte-level sequences first, then each part's characters.
#include "infrastructure/git/branch_name.hpp"

#include <optional>

#include "domain/common/utf8.hpp"

namespace orlesk::git {

namespace {

// Takes decoded code points, so U+0085 and U+00A0 match only after next_code_point reads their
// two-byte forms.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// DEL (127) and the C1 range 128 to 159 count as controls too.
bool is_control(char32_t c) { return c <= 31 || (c >= 127 && c <= 159); }

bool is_forbidden(char32_t c) {
  switch (c) {
    case '*': case ':': case '?': case '[': case '\\': case '^': case '~':
      return true;
    default:
      return is_control(c) || is_white_space(c);
  }
}

// Decodes the code point starting at `i` of valid UTF-8 text and moves `i` past it.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto c = static_cast<unsigned char>(text[i]);
  // The lead byte alone sets the length, and continuation bytes are not checked, so callers pass
  // only text that is_valid_utf8 accepted.
  std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  // For "é" (C3 A9): len 2, cp starts at 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += len;
  return cp;
}

bool is_valid_part(std::string_view part) {
  if (part.empty() || part == "." || part == "@" || part.front() == '.') return false;
  // ".lock" alone already failed the leading-dot test; this catches names such as "x.lock".
  if (part.size() >= 5 && part.ends_with(".lock")) return false;
  for (std::size_t i = 0; i < part.size();) {
    if (is_forbidden(next_code_point(part, i))) return false;
  }
  return true;
}

}  // namespace

bool is_valid_branch_name(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  // Checked before any part is decoded, since next_code_point trusts its input.
  if (!is_valid_utf8(name)) return false;
  if (name.front() == '-' || name.front() == '/') return false;
  if (name.back() == '.' || name.back() == '/') return false;
  for (std::string_view bad : {"..", "@{", "//", "\\"}) {
    if (name.find(bad) != std::string_view::npos) return false;
  }
  std::size_t start = 0;
  for (;;) {
    // Each "/"-separated part is checked in turn: for "feat/x", "feat" ends at the slash at 4,
    // start becomes 5, and "x" reaches npos and returns true.
    const std::size_t slash = name.find('/', start);
    if (!is_valid_part(name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start))) {
      return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace orlesk::git
