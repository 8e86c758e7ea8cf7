// The Gradle settings reader: include statements, their continuation lines and quoted tokens.
#include "domain/discovery_rules/gradle_settings.hpp"

#include <algorithm>

#include "domain/common/ascii.hpp"
#include "domain/discovery_rules/text.hpp"

namespace orlesk::discovery_rules {
namespace {

// A token written as a Windows drive ("C:", "C:/x", "C:\x"). "C:app" is a Gradle path (project
// C, sub-project app) and stays.
bool names_a_drive(std::string_view token) {
  return token.size() >= 2 && ascii::is_alpha(token[0]) && token[1] == ':' &&
         (token.size() == 2 || token[2] == '/' || token[2] == '\\');
}

// A module path that, joined to the build folder, would replace it or climb out of it.
bool leaves_build_folder(std::string_view module_path) {
  if (module_path.find("..") != std::string_view::npos) return true;
  if (module_path.front() == '/' || module_path.front() == '\\') return true;
  return names_a_drive(module_path);
}

void take_tokens(std::string_view line, std::vector<std::string>& paths) {
  std::size_t i = 0;
  while (i < line.size()) {
    char quote = line[i];
    if (quote != '\'' && quote != '"') {
      ++i;
      continue;
    }
    auto end = line.find(quote, i + 1);
    auto token = line.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1);
    i = end == std::string_view::npos ? line.size() : end + 1;

    while (!token.empty() && token.front() == ':') token.remove_prefix(1);
    if (token.empty() || names_a_drive(token)) continue;
    std::string path(token);
    std::replace(path.begin(), path.end(), ':', '/');
    if (leaves_build_folder(path)) continue;
    if (std::find(paths.begin(), paths.end(), path) != paths.end()) continue;
    paths.push_back(std::move(path));
  }
}

}  // namespace

std::vector<std::string> read_gradle_module_paths(std::string_view settings_text) {
  std::vector<std::string> paths;
  bool continuation = false;
  for (auto raw : split_lines(settings_text)) {
    auto line = raw.substr(0, raw.find("//"));
    line = ascii::trim(line);
    if (line.empty()) continue;

    bool process;
    if (starts_with(line, "includeBuild") || starts_with(line, "includeFlat")) process = continuation;
    else if (starts_with(line, "include")) process = true;
    else process = continuation;
    if (!process) continue;

    take_tokens(line, paths);

    auto opens = std::count(line.begin(), line.end(), '(');
    auto closes = std::count(line.begin(), line.end(), ')');
    if (opens > closes) continuation = line.back() != ')';
    else continuation = line.back() == ',';
  }
  return paths;
}

}  // namespace orlesk::discovery_rules
