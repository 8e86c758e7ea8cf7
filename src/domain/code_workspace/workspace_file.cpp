// Parsing a code-workspace file into its folder list, and the import's fixed messages.
#include "domain/code_workspace/workspace_file.hpp"

#include <algorithm>

#include "domain/common/json.hpp"
#include "domain/common/json_limits.hpp"

namespace orlesk::code_workspace {
namespace {

// nlohmann's message without its "[json.exception.parse_error.N] " tag and position part:
// "parse error at line 3, column 5: syntax error ..." gives "syntax error ...".
std::string parser_message(const std::string& what) {
  std::string_view text = what;
  if (!text.empty() && text.front() == '[') {
    auto close = text.find("] ");
    if (close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  // With a position part, keep what follows its ": "; if no colon follows, keep only what precedes
  // " at line ". Without a position part, only a leading "parse error: " is cut.
  auto at = text.find(" at line ");
  if (at != std::string_view::npos) {
    auto colon = text.find(": ", at);
    if (colon != std::string_view::npos) text.remove_prefix(colon + 2);
    else text = text.substr(0, at);
  } else if (auto colon = text.find(": "); colon != std::string_view::npos && text.substr(0, colon) == "parse error") {
    text.remove_prefix(colon + 2);
  }
  return std::string(text);
}

// The 1-based line holding byte `byte` (nlohmann counts bytes from 1).
std::size_t line_of_byte(std::string_view text, std::size_t byte) {
  auto end = std::min(byte == 0 ? 0 : byte - 1, text.size());
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

Error type_error(std::string_view what, const Json& value) {
  return make_error("line 0: invalid type: " + std::string(value.type_name()) + ", expected " + std::string(what));
}

Result<std::optional<std::string>> optional_string(const Json& object, const char* key) {
  auto it = object.find(key);
  // Absent and null both give an empty optional, so "name": null reads the same as no name at all.
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return type_error("a string for \"" + std::string(key) + "\"", *it);
  return std::optional<std::string>{it->get<std::string>()};
}

}  // namespace

Result<WorkspaceFile> parse_workspace_file(std::string_view json_text) {
  // The depth check runs before Json::parse, so input that is nested too deeply is refused before
  // the parser recurses into it; the line it reports is already 1-based.
  if (auto at = find_excess_json_depth(json_text)) {
    return make_error("line " + std::to_string(at->line) + ": JSON nesting is too deep");
  }
  Json root;
  try {
    root = Json::parse(json_text.begin(), json_text.end());
  } catch (const Json::parse_error& e) {
    return make_error("line " + std::to_string(line_of_byte(json_text, e.byte)) + ": " + parser_message(e.what()));
  } catch (const Json::exception& e) {
    return make_error("line 0: " + parser_message(e.what()));
  }
  if (!root.is_object()) return type_error("a workspace object", root);

  WorkspaceFile file;
  auto folders = root.find("folders");
  // A missing or null folders member gives an empty list, not an error.
  if (folders == root.end() || folders->is_null()) return file;
  if (!folders->is_array()) return type_error("a list of folders", *folders);
  for (const auto& entry : *folders) {
    if (!entry.is_object()) return type_error("a folder object", entry);
    WorkspaceFolder folder;
    // Each key writes through a pointer to its own member; the first member of the wrong kind ends
    // the whole parse with that error.
    for (auto [key, member] : {std::pair{"path", &folder.path}, {"uri", &folder.uri}, {"name", &folder.name}}) {
      auto value = optional_string(entry, key);
      if (!value) return std::move(value).error();
      *member = std::move(value).value();
    }
    file.folders.push_back(std::move(folder));
  }
  return file;
}

std::string could_not_read_message(std::string_view file_name, std::string_view why) {
  return "Could not read " + std::string(file_name) + ": " + std::string(why);
}

std::string too_large_message(std::string_view file_name) {
  return std::string(file_name) + " is too large to be a workspace file";
}

std::string too_many_folders_message(std::string_view file_name, std::size_t count) {
  // The limit is only named in the text; nothing here compares count with it.
  return std::string(file_name) + " lists " + std::to_string(count) + " folders; Orlesk imports up to " +
         std::to_string(MAX_WORKSPACE_FOLDERS);
}

bool has_no_path(const WorkspaceFolder& folder) {
  // An absent path counts as none, and so does an empty one, since all_of over no characters is
  // true; the set tested is ascii::is_space.
  if (!folder.path) return true;
  return std::all_of(folder.path->begin(), folder.path->end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  });
}

PathlessSkip pathless_skip(const WorkspaceFolder& folder) {
  // The shown name prefers the display name, then the uri, then kUnnamed; any uri makes the reason
  // kRemoteFolder, even when a name was used.
  std::string name = folder.name ? *folder.name : folder.uri ? *folder.uri : std::string(kUnnamed);
  return {std::move(name), folder.uri ? kRemoteFolder : kNoPath};
}

}  // namespace orlesk::code_workspace
