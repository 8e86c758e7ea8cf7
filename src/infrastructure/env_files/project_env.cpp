// The environment operations, tying discovery, the text formats and file access together.
#include "infrastructure/env_files/project_env.hpp"

#include <set>

#include "domain/env_rules/classify_env_file.hpp"
#include "domain/env_rules/env_label.hpp"
#include "domain/env_rules/variable_rules.hpp"
#include "domain/env_text/angular.hpp"
#include "domain/env_text/dotenv.hpp"
#include "domain/env_text/env_json.hpp"
#include "domain/env_text/env_variable.hpp"
#include "domain/env_text/properties.hpp"
#include "domain/env_text/yaml.hpp"
#include "infrastructure/env_files/discover_env_files.hpp"
#include "infrastructure/env_files/project_file.hpp"

namespace orlesk::env_files {

using env_rules::EnvFormat;

namespace {

// Returned by classify before any file is read, so an unclassified path never touches the disk.
constexpr const char* kNotAnEnvFile = "This file is not an environment file for the project";
constexpr const char* kLineBreak = "Value cannot contain line breaks";

// Answers the whole new text of the file, not a change; the write is left to save_project_env.
Result<std::string> set_variable(EnvFormat format, std::string_view text, std::string_view key,
                                 std::string_view value) {
  switch (format) {
    case EnvFormat::kDotenv: return env_text::set_dotenv(text, key, value);
    case EnvFormat::kProperties: return env_text::set_properties(text, key, value);
    case EnvFormat::kYaml: return env_text::set_yaml(text, key, value);
    case EnvFormat::kAngular: return env_text::set_angular(text, key, value);
    case EnvFormat::kJson: return env_text::set_env_json(text, key, value);
  }
  // Reached only when `format` holds a value outside the five enumerators above.
  return make_error("unknown format");
}

Result<std::string> remove_variable(EnvFormat format, std::string_view text, std::string_view key) {
  switch (format) {
    case EnvFormat::kDotenv: return env_text::remove_dotenv(text, key);
    case EnvFormat::kProperties: return env_text::remove_properties(text, key);
    case EnvFormat::kYaml: return env_text::remove_yaml(text, key);
    case EnvFormat::kAngular: return env_text::remove_angular(text, key);
    case EnvFormat::kJson: return env_text::remove_env_json(text, key);
  }
  return make_error("unknown format");
}

// classify_env_file decides from the project type and the relative path together; an empty answer
// becomes kNotAnEnvFile.
Result<EnvFormat> classify(const EnvEdit& edit) {
  auto format = env_rules::classify_env_file(edit.type, edit.file);
  if (!format) return make_error(kNotAnEnvFile);
  return *format;
}

}  // namespace

Result<std::vector<EnvFile>> list_project_env(const std::filesystem::path& folder, ProjectType type) {
  auto paths = discover_env_files(folder, type);
  if (!paths) return std::move(paths).error();
  // Saves killed mid-write leave temporary files (with the file's text) beside what they wrote.
  std::set<std::string> dirs;
  // The folders to clean are env_folders plus the parent of each discovered file, e.g.
  // "src/environments/environment.ts" adds "src/environments" and ".env" adds ""; the set keeps
  // each folder once.
  for (auto& dir : env_folders(type)) dirs.insert(std::move(dir));
  for (const auto& path : *paths) {
    std::size_t slash = path.rfind('/');
    dirs.insert(slash == std::string::npos ? std::string() : path.substr(0, slash));
  }
  // A folder that cannot be resolved or lies outside the project is skipped silently by
  // remove_stale_saves, so cleaning never fails the listing.
  for (const auto& dir : dirs) remove_stale_saves(folder, dir);
  std::vector<EnvFile> files;
  for (const auto& path : *paths) {
    // Discovery found it, so it classifies.
    EnvFormat format = env_rules::classify_env_file(type, path).value_or(EnvFormat::kDotenv);
    // One read failure ends the whole listing and drops the files already parsed.
    auto text = read_env_text(folder, path);
    if (!text) return std::move(text).error();
    if (!*text) {  // gone since discovery: listed, but without variables and without error
      files.push_back({path, format, env_rules::env_label(path, format), {}, std::nullopt});
      continue;
    }
    files.push_back(parse_env_text(path, format, **text));
  }
  return files;
}

Result<EnvFile> save_project_env(const EnvEdit& edit) {
  auto format = classify(edit);
  if (!format) return std::move(format).error();
  // The value and key are checked before the file is read, so a rejected edit does no file access
  // beyond classification.
  if (env_rules::has_line_break(edit.value)) return make_error(kLineBreak);
  if (!env_rules::is_valid_key(*format, edit.key)) return make_error(env_text::kInvalidVariableName);
  auto text = read_env_text(edit.folder, edit.file);
  if (!text) return std::move(text).error();
  // A missing file reads as empty text, so the setter builds the first line of a new file;
  // write_env_text then creates the missing folders.
  auto updated = set_variable(*format, text->value_or(std::string()), edit.key, edit.value);
  if (!updated) return std::move(updated).error();
  if (auto written = write_env_text(edit.folder, edit.file, *updated); !written) return std::move(written).error();
  // The answer is parsed from the text just written rather than read back, so it shows exactly
  // this save's result.
  return parse_env_text(edit.file, *format, *updated);
}

Result<EnvFile> delete_project_env(const EnvEdit& edit) {
  auto format = classify(edit);
  if (!format) return std::move(format).error();
  auto text = read_env_text(edit.folder, edit.file);
  if (!text) return std::move(text).error();
  // A missing file or a path that is not a regular file reads as nothing, and deleting from it
  // reports the variable as not found.
  if (!*text) return make_error(env_text::kVariableNotFound);
  // No key rule is checked here, so a key the format's rule would reject can still be removed if
  // the text holds it.
  auto updated = remove_variable(*format, **text, edit.key);
  if (!updated) return std::move(updated).error();
  if (auto written = write_env_text(edit.folder, edit.file, *updated); !written) return std::move(written).error();
  return parse_env_text(edit.file, *format, *updated);
}

}  // namespace orlesk::env_files
