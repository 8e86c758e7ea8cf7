// Comment and trailing-comma removal for JSON with comments.
#include "domain/code_workspace/strip_json_comments.hpp"

namespace orlesk::code_workspace {
namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the comment that starts at `at` ends (one past its last byte). Line comments end
// before their line feed; an unterminated block comment runs to the end of the text.
std::size_t comment_end(std::string_view text, std::size_t at) {
  if (text[at + 1] == '/') {
    auto feed = text.find('\n', at + 2);
    return feed == std::string_view::npos ? text.size() : feed;
  }
  auto close = text.find("*/", at + 2);
  return close == std::string_view::npos ? text.size() : close + 2;
}

bool comment_starts(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && text[at] == '/' && (text[at + 1] == '/' || text[at + 1] == '*');
}

// True when the comma at `at` is followed (past white space and comments) by "}" or "]".
bool is_trailing_comma(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  while (i < text.size()) {
    if (is_json_space(text[i])) ++i;
    else if (comment_starts(text, i)) i = comment_end(text, i);
    else return text[i] == '}' || text[i] == ']';
  }
  return false;
}

}  // namespace

std::string strip_json_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < text.size()) {
        // The escaped character, whole (it may be a multi-byte one).
        std::size_t next = i + 2;
        while (next < text.size() && is_continuation_byte(text[next])) ++next;
        out.append(text.substr(i + 1, next - i - 1));
        i = next;
        continue;
      }
      if (c == '"') in_string = false;
      ++i;
      continue;
    }
    if (c == '"') {
      in_string = true;
      out += c;
      ++i;
    } else if (comment_starts(text, i)) {
      auto end = comment_end(text, i);
      for (; i < end; ++i) {
        if (text[i] == '\n') out += '\n';
        else if (!is_continuation_byte(text[i])) out += ' ';
      }
    } else if (c == ',') {
      out += is_trailing_comma(text, i) ? ' ' : ',';
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace orlesk::code_workspace
