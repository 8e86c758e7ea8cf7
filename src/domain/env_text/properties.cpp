// Properties reading and editing, line by line; untouched lines keep their text.
#include "domain/env_text/properties.hpp"

#include <optional>

#include "domain/common/ascii.hpp"
#include "domain/env_text/value_text.hpp"

namespace orlesk::env_text {
namespace {

struct PropertyLine {
  std::string_view key;
  std::string_view value_text;  // trimmed, still quoted
  bool has_equals = false;
};

// The key ends at the first "=" or ":"; the value starts after the first "=" when the line
// has one anywhere, else after the first ":" (so "a: b=c" has the value "c").
std::optional<PropertyLine> read_line(std::string_view line) {
  std::string_view text = ascii::trim(line);
  if (text.empty() || text.front() == '#' || text.front() == '!') return std::nullopt;
  std::size_t key_end = text.find_first_of("=:");
  if (key_end == std::string_view::npos) return std::nullopt;
  PropertyLine out;
  out.key = ascii::trim(text.substr(0, key_end));
  if (!is_dotted_key(out.key)) return std::nullopt;
  std::size_t eq = text.find('=');
  out.has_equals = eq != std::string_view::npos;
  std::size_t separator = out.has_equals ? eq : key_end;
  out.value_text = ascii::trim(text.substr(separator + 1));
  return out;
}

}  // namespace

EnvVariables parse_properties(std::string_view text) { return parse_lines(text, read_line); }

std::string set_properties(std::string_view text, std::string_view key, std::string_view value) {
  std::string quoted = quote_line_value(value);
  // A line with "=" anywhere reads its value after the first "="; so a value holding "="
  // must be written after "=" too, or "key: \"a=b\"" would read back as b".
  bool value_has_equals = quoted.find('=') != std::string::npos;
  auto lines = split_lines(text);
  bool found = false;
  for (auto& line : lines) {
    auto parsed = read_line(line);
    if (!parsed || parsed->key != key) continue;
    bool equals = parsed->has_equals || value_has_equals;
    line = std::string(key) + (equals ? "=" : ": ") + quoted;
    found = true;
  }
  if (!found) lines.push_back(std::string(key) + "=" + quoted);
  return join_lines(lines);
}

Result<std::string> remove_properties(std::string_view text, std::string_view key) {
  return remove_lines(text, key, read_line);
}

}  // namespace orlesk::env_text
