// YAML reading and editing on lines: a stack of open parents gives every entry its full key.
#include "domain/env_text/yaml.hpp"

#include <vector>

#include "domain/common/ascii.hpp"
#include "domain/env_text/value_text.hpp"

namespace orlesk::env_text {
namespace {

// full_key joins the open parents with own_key using dots. line is the index into split_lines, and
// indent lets an edit rebuild the line at the same depth.
struct YamlEntry {
  std::string full_key;
  std::string own_key;  // the key as written on its line (may itself hold dots)
  std::string value;
  std::size_t line = 0;
  std::size_t indent = 0;
};

// A key whose value is empty, ">" or "|"; its indent decides which following lines are its
// children.
struct Parent {
  std::size_t indent;
  std::string full_key;
};

std::vector<YamlEntry> read_entries(const std::vector<std::string>& lines) {
  std::vector<YamlEntry> entries;
  std::vector<Parent> parents;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    std::string_view line = lines[index];
    std::string_view text = ascii::trim(line);
    // Lines starting with "-" are sequence items and are skipped entirely, as are comments.
    if (text.empty() || text.front() == '#' || text.front() == '-') continue;
    // Only spaces are counted as indentation.
    std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string_view::npos) indent = line.size();
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = ascii::trim(text.substr(0, colon));
    if (!is_dotted_key(key)) continue;
    std::string_view value_text = ascii::trim(text.substr(colon + 1));
    while (!parents.empty() && parents.back().indent >= indent) parents.pop_back();
    std::string full_key = parents.empty() ? std::string(key) : parents.back().full_key + "." + std::string(key);
    // Such a key opens a parent and produces no entry itself.
    if (value_text.empty() || value_text == ">" || value_text == "|") {
      parents.push_back({indent, std::move(full_key)});
    } else {
      entries.push_back({std::move(full_key), std::string(key), unquote_value(value_text), index, indent});
    }
  }
  return entries;
}

// When a full key occurs more than once, the first one wins, and set_yaml and remove_yaml touch
// only that one.
const YamlEntry* first_entry(const std::vector<YamlEntry>& entries, std::string_view key) {
  for (const auto& entry : entries) {
    if (entry.full_key == key) return &entry;
  }
  return nullptr;
}

std::string_view before_last_dot(std::string_view key) {
  std::size_t dot = key.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : key.substr(0, dot);
}

}  // namespace

EnvVariables parse_yaml(std::string_view text) {
  EnvVariables out;
  for (auto& entry : read_entries(split_lines(text))) out.push_back({std::move(entry.full_key), std::move(entry.value)});
  return out;
}

Result<std::string> set_yaml(std::string_view text, std::string_view key, std::string_view value) {
  std::string quoted = quote_yaml_value(value);
  auto lines = split_lines(text);
  auto entries = read_entries(lines);

  if (const YamlEntry* entry = first_entry(entries, key)) {
    // The line is rebuilt from the stored indent and own key, so anything else on it, such as a
    // trailing comment, is replaced.
    lines[entry->line] = std::string(entry->indent, ' ') + entry->own_key + ": " + quoted;
    return join_lines(lines);
  }

  std::size_t dot = key.rfind('.');
  if (dot != std::string_view::npos) {
    std::string_view parent = key.substr(0, dot);
    const YamlEntry* sibling = nullptr;
    for (const auto& entry : entries) {
      // The sibling is the entry with the same parent path that comes last in line order. Entries
      // without a dot are excluded, so their empty prefix never matches. A key without a dot skips
      // this search and is appended.
      if (entry.full_key.find('.') != std::string::npos && before_last_dot(entry.full_key) == parent &&
          (sibling == nullptr || entry.line >= sibling->line)) {
        sibling = &entry;
      }
    }
    if (sibling != nullptr) {
      // The sibling's own key may carry part of the parent path ("ssl.enabled" under
      // "server:"); the new line repeats that part so it reads back under the same parent.
      std::string own = std::string(before_last_dot(sibling->own_key));
      if (!own.empty()) own += '.';
      own += key.substr(dot + 1);
      // The new line goes right after the sibling, at the sibling's indent.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sibling->line) + 1,
                   std::string(sibling->indent, ' ') + own + ": " + quoted);
      return join_lines(lines);
    }
  }

  // Last resort: e.g. key a.b.c with value x appends the lines "a:", "  b:" and "    c: x".
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t next = key.find('.', start);
    parts.push_back(key.substr(start, next == std::string_view::npos ? next : next - start));
    if (next == std::string_view::npos) break;
    start = next + 1;
  }
  if (parts.size() > kMaxYamlKeyParts) return make_error(kInvalidVariableName);

  std::string out(text);
  // The text itself is copied here instead of going through join_lines, so a missing final line
  // feed is added first and the new lines begin on their own line.
  if (!out.empty() && out.back() != '\n') out += '\n';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    out.append(2 * i, ' ');
    out += parts[i];
    out += i + 1 < parts.size() ? ":\n" : ": " + quoted + "\n";
  }
  return out;
}

Result<std::string> remove_yaml(std::string_view text, std::string_view key) {
  auto lines = split_lines(text);
  auto entries = read_entries(lines);
  const YamlEntry* entry = first_entry(entries, key);
  if (entry == nullptr) return make_error(kVariableNotFound);
  // Only the entry's line is erased. Its parent lines stay even if no children remain under them.
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(entry->line));
  return join_lines(lines);
}

}  // namespace orlesk::env_text
