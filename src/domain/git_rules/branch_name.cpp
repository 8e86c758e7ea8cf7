// Branch-name rule: byte-level sequences first, then each part's characters.
#include "domain/git_rules/branch_name.hpp"

#include "domain/common/utf8.hpp"
#include "domain/common/white_space.hpp"

namespace orlesk::git_rules {

namespace {

// Code points 0 to 31, DEL, and the C1 range 128 to 159.
bool is_control(char32_t c) { return c <= 31 || (c >= 127 && c <= 159); }

bool is_forbidden(char32_t c) {
  switch (c) {
    case '*': case ':': case '?': case '[': case '\\': case '^': case '~':
      return true;
    default:
      return is_control(c) || is_white_space(c);
  }
}

bool is_valid_part(std::string_view part) {
  // Example: "feature/.x" fails on the part ".x", and "a.lock" fails on its suffix.
  if (part.empty() || part == "." || part == "@" || part.front() == '.') return false;
  if (part.size() >= 5 && part.ends_with(".lock")) return false;
  for (std::size_t i = 0; i < part.size();) {
    char32_t code_point = 0;
    std::size_t length = 0;
    // Each UTF-8 sequence is decoded to one code point and tested, then the index moves past its
    // bytes.
    if (!decode_utf8_char(part.substr(i), code_point, length) || is_forbidden(code_point)) return false;
    i += length;
  }
  return true;
}

}  // namespace

bool is_valid_branch_name(std::string_view name) {
  // The 255 limit counts bytes, not characters.
  if (name.empty() || name.size() > 255) return false;
  if (!is_valid_utf8(name)) return false;
  if (name.front() == '-' || name.front() == '/') return false;
  if (name.back() == '.' || name.back() == '/') return false;
  // These sequences are checked on the whole name before it is split, so "a//b" and "x..y" are
  // refused here.
  for (std::string_view bad : {"..", "@{", "//", "\\"}) {
    if (name.find(bad) != std::string_view::npos) return false;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    // Example: "feature/login" is checked as "feature" and then "login". The last part runs to the
    // end of the name.
    if (!is_valid_part(name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start))) {
      return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace orlesk::git_rules
