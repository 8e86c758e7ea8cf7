// Lines, trimming, key shapes and value quoting shared by the environment-file formats.
#include "domain/env_text/value_text.hpp"

#include "domain/common/ascii.hpp"

namespace orlesk::env_text {

bool is_blank(std::string_view text) { return ascii::trim(text).empty(); }

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      // A last line without a line feed is kept whole, including a trailing carriage return.
      lines.emplace_back(text.substr(start));
      break;
    }
    std::size_t end = lf;
    if (end > start && text[end - 1] == '\r') --end;
    lines.emplace_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

// Carriage returns were dropped by split_lines, so a CRLF file comes back with plain line feeds
// after any line-based edit.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

namespace {

// An empty value is also written in quotes, as "".
bool needs_escape_quotes(std::string_view value) {
  return value.empty() || ascii::is_space(value.front()) || ascii::is_space(value.back());
}

// Only a backslash or a double quote gets a backslash in front. For example, a"b\c is written as
// "a\"b\\c", which unescape turns back exactly.
std::string double_quoted(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

// Example: "_x1" passes, and "1A" fails on its first character.
bool is_identifier(std::string_view text) {
  if (text.empty() || !(ascii::is_alpha(text[0]) || text[0] == '_')) return false;
  for (char c : text) {
    if (!(ascii::is_alnum(c) || c == '_')) return false;
  }
  return true;
}

// Each dot-separated piece is checked, so "a..b", "a." and ".a" all fail on an empty part.
// "open-in-view" passes, but "-x" fails because "-" may not come first.
bool is_dotted_key(std::string_view text) {
  auto is_part = [](std::string_view part) {
    if (part.empty() || !(ascii::is_alpha(part[0]) || part[0] == '_')) return false;
    for (char c : part) {
      if (!(ascii::is_alnum(c) || c == '_' || c == '-')) return false;
    }
    return true;
  };
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    if (!is_part(text.substr(start, dot == std::string_view::npos ? dot : dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// A backslash at the very end, or one before any other character, is copied as it is.
std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // In the text backslash, backslash, n, the first pair becomes one backslash and the n stays a
    // letter; it never becomes a line feed.
    if (c == '\\' && i + 1 < text.size()) {
      char next = text[i + 1];
      if (next == '\\' || next == '"' || next == '\'') {
        out += next;
        ++i;
        continue;
      }
      if (next == 'n') {
        out += '\n';
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string unquote_value(std::string_view text) {
  // Both ends must hold the same kind of quote. A text like "abc' goes through the bare path and
  // keeps both quote marks.
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
    return unescape(text.substr(1, text.size() - 2));
  }
  // The comment is cut only from bare values: "8080 # port" reads as 8080. "a#b" stays whole
  // because no space comes before the "#".
  std::size_t comment = text.find(" #");
  if (comment != std::string_view::npos) text = text.substr(0, comment);
  return std::string(ascii::trim(text));
}

// Besides the characters the formats give a meaning to, a value that begins or ends with
// white space goes in quotes: bare, the reader's trimming would cut that white space off.
std::string quote_line_value(std::string_view value) {
  // Example: "a b" and "x=1" are written in double quotes, while "abc" stays bare.
  if (needs_escape_quotes(value) || value.find_first_of(" \"#'=") != std::string_view::npos) {
    return double_quoted(value);
  }
  return std::string(value);
}

// As above; and the bare values ">" and "|" would read back as the start of a nested block.
std::string quote_yaml_value(std::string_view value) {
  if (needs_escape_quotes(value) || value.find_first_of("#'\":") != std::string_view::npos || value == ">" ||
      value == "|") {
    return double_quoted(value);
  }
  return std::string(value);
}

}  // namespace orlesk::env_text
