// Discovery: the root dotenv names, then the Angular, Flutter or Spring Boot files by type.
#include "infrastructure/env_files/discover_env_files.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "domain/common/json.hpp"
#include "domain/common/utf8.hpp"
#include "domain/env_rules/classify_env_file.hpp"
#include "domain/env_text/env_json.hpp"
#include "platform/paths.hpp"

namespace orlesk::env_files {

namespace fs = std::filesystem;
using env_rules::classify_env_file;
using env_rules::EnvFormat;

namespace {

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);  // follows links
}

// Adds "<dir>/<name>" for every regular file directly in `dir` that classifies for `type`.
// An entry that cannot be read ends the listing.
void add_listed(const fs::path& root, std::string_view dir, ProjectType type, std::vector<std::string>& out) {
  std::error_code ec;
  fs::directory_iterator it(root / platform::path_from_utf8(dir), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    std::string name;
    try {
      name = utf8_lossy(platform::path_text(it->path().filename()));
    } catch (const std::exception&) {  // a name Windows cannot convert (a lone surrogate)
      continue;
    }
    std::string rel = std::string(dir) + "/" + name;
    if (classify_env_file(type, rel)) out.push_back(std::move(rel));
  }
}

// The targets of Angular's file replacements: every object, at any depth, with a member
// "replace" and a string member "with".
void add_file_replacements(const fs::path& root, std::vector<std::string>& out) {
  if (!is_file(root / "angular.json")) return;  // opening a named pipe would block
  std::ifstream in(root / "angular.json", std::ios::binary);
  if (!in) return;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (env_text::json_depth_error(text)) return;  // parsing it could exhaust the stack
  Json document = Json::parse(text, nullptr, false);
  if (document.is_discarded()) return;
  std::vector<const Json*> pending{&document};  // no recursion: the document may nest deeply
  while (!pending.empty()) {
    const Json* node = pending.back();
    pending.pop_back();
    if (node->is_object()) {
      auto with = node->find("with");
      if (node->contains("replace") && with != node->end() && with->is_string()) {
        std::string rel = env_rules::slash_path(with->get<std::string>());
        bool angular = classify_env_file(ProjectType::kAngular, rel) == EnvFormat::kAngular;
        if (angular && is_file(root / platform::path_from_utf8(rel))) {
          out.push_back(std::move(rel));
        }
      }
    }
    if (node->is_structured()) {
      for (const auto& child : *node) pending.push_back(&child);
    }
  }
}

constexpr std::string_view kAngularFolder = "src/environments";
constexpr std::string_view kSpringFolder = "src/main/resources";

}  // namespace

std::vector<std::string> env_folders(ProjectType type) {
  switch (type) {
    case ProjectType::kAngular: return {"", std::string(kAngularFolder)};
    case ProjectType::kSpringBoot: return {"", std::string(kSpringFolder)};
    default: return {""};
  }
}

Result<std::vector<std::string>> discover_env_files(const fs::path& folder, ProjectType type) {
  auto root = platform::canonical(folder);
  if (!root) return std::move(root).error();
  std::vector<std::string> found;
  for (std::string_view name : env_rules::kDotenvNames) {
    if (is_file(*root / std::string(name))) found.emplace_back(name);
  }
  switch (type) {
    case ProjectType::kAngular:
      add_listed(*root, kAngularFolder, type, found);
      add_file_replacements(*root, found);
      break;
    case ProjectType::kFlutter:
      if (is_file(*root / "env.json")) found.emplace_back("env.json");
      break;
    case ProjectType::kSpringBoot:
      add_listed(*root, kSpringFolder, type, found);
      break;
    default:
      break;
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace orlesk::env_files
