// list_project_env, save_project_env, delete_project_env, and the JSON form of an environment
// file. The project type is parsed once every argument is read: an unknown type is the first
// error, before the file or the key is looked at.
#include "adapters/commands/families.hpp"
#include "adapters/commands/results.hpp"
#include "infrastructure/env_files/project_env.hpp"

namespace orlesk::commands {

// Variables keep the file's order as {key, value} pairs; "error" is written only when the file
// holds one, so a reader must test for the key, not for null.
Json to_json(const env_files::EnvFile& file) {
  Json variables = Json::array();
  for (const auto& variable : file.variables) variables.push_back({{"key", variable.key}, {"value", variable.value}});
  Json out = {{"path", file.path},
              {"format", std::string(env_rules::env_format_name(file.format))},
              {"label", file.label},
              {"variables", std::move(variables)}};
  if (file.error) out["error"] = *file.error;
  return out;
}

void register_env_commands(CommandTable& table) {
  table["list_project_env"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.path("path");
    // The path argument is read first, so a missing path throws before an unknown type is
    // reported; an unknown type returns before the folder is listed.
    auto type = parse_project_type(args.string("projectType"));
    if (!type) return std::move(type).error();
    auto files = env_files::list_project_env(path, *type);
    if (!files) return std::move(files).error();
    Json out = Json::array();
    for (const auto& file : *files) out.push_back(to_json(file));
    return out;
  }};
  table["save_project_env"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    env_files::EnvEdit edit;
    edit.folder = args.path("path");
    // The parsed type is held while file, key and value are read: a missing argument throws first,
    // and an unknown type is returned only after every argument is in hand.
    auto type = parse_project_type(args.string("projectType"));
    edit.file = args.path_text("file");
    edit.key = args.string("key");
    edit.value = args.string("value");
    if (!type) return std::move(type).error();
    // edit.type is set only after the check above, since dereferencing a failed parse has no value
    // to give.
    edit.type = *type;
    return answer(env_files::save_project_env(edit));
  }};
  table["delete_project_env"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    env_files::EnvEdit edit;
    edit.folder = args.path("path");
    auto type = parse_project_type(args.string("projectType"));
    edit.file = args.path_text("file");
    // delete_project_env fills the same EnvEdit as save_project_env without a value, so both reach
    // the env_files code with the same folder, type, file and key rules.
    edit.key = args.string("key");
    if (!type) return std::move(type).error();
    edit.type = *type;
    return answer(env_files::delete_project_env(edit));
  }};
}

}  // namespace orlesk::commands
