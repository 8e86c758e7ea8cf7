// Text pieces shared by the environment-file formats: lines, trimming, key shapes, and the
// quoting and unquoting of values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "domain/common/result.hpp"
#include "domain/env_text/env_variable.hpp"

namespace orlesk::env_text {

// True when the text is empty or holds only ASCII white space (ascii::is_space).
bool is_blank(std::string_view text);

// Splits at each line feed; a carriage return right before it is dropped, and a final line
// feed starts no further line. An empty text has no lines.
std::vector<std::string> split_lines(std::string_view text);
// Joins with line feeds and ends the text with one; no lines give the empty text.
std::string join_lines(const std::vector<std::string>& lines);

// ASCII letter or "_" first, then ASCII letters, digits or "_".
bool is_identifier(std::string_view text);
// Parts separated by single dots (server.port, spring.jpa.open-in-view): each part is an
// identifier in which "-" may follow the first character.
bool is_dotted_key(std::string_view text);

// Removes escapes in one left-to-right pass: \\ → \, \n → line feed, \" → ", \' → ';
// any other backslash stays as it is. One pass, so the escapes that quote_value adds
// always come off again exactly.
std::string unescape(std::string_view text);

// Reads a trimmed value text: a quoted text loses its quotes and escapes; otherwise an
// inline comment (a space followed by "#") is cut off and the rest trimmed.
std::string unquote_value(std::string_view text);

// The value as dotenv and properties files write it: bare, or in double quotes with
// backslashes doubled and double quotes escaped.
std::string quote_line_value(std::string_view value);
// The value as YAML files write it (same escaping, different rule for going bare).
std::string quote_yaml_value(std::string_view value);

// The variables of a line format, in line order: `read_line(line)` answers an optional
// line record with `key` and the still quoted `value_text`, or nothing for a line to skip.
template <class ReadLine>
EnvVariables parse_lines(std::string_view text, ReadLine read_line) {
  EnvVariables out;
  for (const auto& line : split_lines(text)) {
    if (auto parsed = read_line(line)) out.push_back({std::string(parsed->key), unquote_value(parsed->value_text)});
  }
  return out;
}

// The text without every line whose key (as `read_line` reads it) is `key`;
// "Variable not found" when there is none.
template <class ReadLine>
Result<std::string> remove_lines(std::string_view text, std::string_view key, ReadLine read_line) {
  auto lines = split_lines(text);
  std::vector<std::string> kept;
  for (auto& line : lines) {
    auto parsed = read_line(line);
    if (parsed && parsed->key == key) continue;
    kept.push_back(std::move(line));
  }
  if (kept.size() == lines.size()) return make_error(kVariableNotFound);
  return join_lines(kept);
}

}  // namespace orlesk::env_text
