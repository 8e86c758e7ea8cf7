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
  char separator = '=';
};

// Key and value are split at the first "=" or ":", whichever comes first: in
// "url: jdbc:h2:mem:db?x=1" the value is everything after the ":".
std::optional<PropertyLine> read_line(std::string_view line) {
  std::string_view text = ascii::trim(line);
  if (text.empty() || text.front() == '#' || text.front() == '!') return std::nullopt;
  std::size_t separator = text.find_first_of("=:");
  if (separator == std::string_view::npos) return std::nullopt;
  PropertyLine out;
  out.key = ascii::trim(text.substr(0, separator));
  if (!is_dotted_key(out.key)) return std::nullopt;
  out.separator = text[separator];
  out.value_text = ascii::trim(text.substr(separator + 1));
  return out;
}

}  // namespace

EnvVariables parse_properties(std::string_view text) { return parse_lines(text, read_line); }

std::string set_properties(std::string_view text, std::string_view key, std::string_view value) {
  std::string quoted = quote_line_value(value);
  auto lines = split_lines(text);
  bool found = false;
  for (auto& line : lines) {
    auto parsed = read_line(line);
    if (!parsed || parsed->key != key) continue;
    line = std::string(key) + (parsed->separator == '=' ? "=" : ": ") + quoted;
    found = true;
  }
  if (!found) lines.push_back(std::string(key) + "=" + quoted);
  return join_lines(lines);
}

Result<std::string> remove_properties(std::string_view text, std::string_view key) {
  return remove_lines(text, key, read_line);
}

}  // namespace orlesk::env_text
