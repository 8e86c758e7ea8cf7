// Dotenv reading and editing, line by line; untouched lines keep their text.
#include "domain/env_text/dotenv.hpp"

#include <optional>

#include "domain/common/ascii.hpp"
#include "domain/env_text/value_text.hpp"

namespace orlesk::env_text {
namespace {

// The prefix is matched with its space, so in "exportFOO=1" the key is exportFOO and the line does
// not count as exported.
constexpr std::string_view kExport = "export ";

struct DotenvLine {
  std::string_view key;
  std::string_view value_text;  // trimmed, still quoted
  bool exported = false;
};

// Gives nothing for blank lines, "#" comments, lines without "=" and keys that are not
// identifiers. Parsing skips those lines, and both edits keep them exactly as written. The split
// is at the first "=", so "A=b=c" reads key A with the value text "b=c".
std::optional<DotenvLine> read_line(std::string_view line) {
  std::string_view text = ascii::trim(line);
  if (text.empty() || text.front() == '#') return std::nullopt;
  DotenvLine out;
  if (text.starts_with(kExport)) {
    text.remove_prefix(kExport.size());
    out.exported = true;
  }
  std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  out.key = ascii::trim(text.substr(0, eq));
  if (!is_identifier(out.key)) return std::nullopt;
  out.value_text = ascii::trim(text.substr(eq + 1));
  return out;
}

}  // namespace

EnvVariables parse_dotenv(std::string_view text) { return parse_lines(text, read_line); }

std::string set_dotenv(std::string_view text, std::string_view key, std::string_view value) {
  std::string assignment = std::string(key) + "=" + quote_line_value(value);
  auto lines = split_lines(text);
  bool found = false;
  for (auto& line : lines) {
    auto parsed = read_line(line);
    if (!parsed || parsed->key != key) continue;
    // Every line with this key is rewritten, not only the first, so duplicates all get the new
    // value. Whatever else that line held, such as an inline comment or the old quoting, is
    // replaced.
    line = parsed->exported ? std::string(kExport) + assignment : assignment;
    found = true;
  }
  // An absent key goes after the last line, and join_lines ends the text with a line feed.
  if (!found) lines.push_back(assignment);
  return join_lines(lines);
}

Result<std::string> remove_dotenv(std::string_view text, std::string_view key) {
  return remove_lines(text, key, read_line);
}

}  // namespace orlesk::env_text
