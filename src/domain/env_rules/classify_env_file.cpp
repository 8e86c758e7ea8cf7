// Classification of relative paths into environment-file formats: pure path rules.
#include "domain/env_rules/classify_env_file.hpp"

#include <algorithm>

namespace orlesk::env_rules {
namespace {

constexpr std::string_view kEnvironmentsDir = "src/environments/";
constexpr std::string_view kResourcesDir = "src/main/resources/";

// Rejects an empty path, a leading '/', any empty segment (so "a//b" and a trailing "/" fail), and
// any ".." segment. The path is split at '/' only, so backslashes must already have been
// converted.
bool acceptable(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (part.empty() || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// The file name after `dir`, when `path` is directly inside `dir`.
std::optional<std::string_view> name_in(std::string_view path, std::string_view dir) {
  // For example, "src/environments/environment.ts" gives "environment.ts", while a file in a
  // subfolder of `dir` gives none.
  if (!path.starts_with(dir)) return std::nullopt;
  std::string_view name = path.substr(dir.size());
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  return name;
}

// prefix + at least one character + suffix.
bool has_profile(std::string_view name, std::string_view prefix, std::string_view suffix) {
  return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix);
}

bool is_angular_name(std::string_view name) {
  return name == "environment.ts" ||
         (name.size() >= 15 && name.starts_with("environment.") && name.ends_with(".ts"));
}

// A profiled name needs at least one profile character. For example, "application-dev.yml" is
// YAML, while "application-.yml" is not recognised.
std::optional<EnvFormat> spring_format(std::string_view name) {
  if (name == "application.properties" || has_profile(name, "application-", ".properties")) {
    return EnvFormat::kProperties;
  }
  if (name == "application.yml" || name == "application.yaml" || has_profile(name, "application-", ".yml") ||
      has_profile(name, "application-", ".yaml")) {
    return EnvFormat::kYaml;
  }
  return std::nullopt;
}

}  // namespace

std::string slash_path(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// Backslashes are turned into '/' before any check, so "src\environments\environment.ts"
// qualifies. The type-specific rule is tried first. When it does not match, the root dotenv names
// still apply for every project type, but only as exact paths: "web/.env" is not one.
std::optional<EnvFormat> classify_env_file(ProjectType type, std::string_view raw_path) {
  std::string path = slash_path(raw_path);
  if (!acceptable(path)) return std::nullopt;
  switch (type) {
    case ProjectType::kAngular:
      if (auto name = name_in(path, kEnvironmentsDir); name && is_angular_name(*name)) return EnvFormat::kAngular;
      break;
    case ProjectType::kFlutter:
      if (path == "env.json") return EnvFormat::kJson;
      break;
    case ProjectType::kSpringBoot:
      if (auto name = name_in(path, kResourcesDir)) {
        if (auto format = spring_format(*name)) return format;
      }
      break;
    default:
      break;
  }
  if (std::find(kDotenvNames.begin(), kDotenvNames.end(), path) != kDotenvNames.end()) return EnvFormat::kDotenv;
  return std::nullopt;
}

}  // namespace orlesk::env_rules
