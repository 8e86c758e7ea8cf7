// list_project_env, save_project_env, delete_project_env.
#include "adapters/commands/families.hpp"
#include "infrastructure/env_files/env_commands.hpp"

namespace orlesk::commands {
namespace {

// Paths arrive as UTF-8 text.
std::filesystem::path folder_path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

Result<Json> answer(Result<env_files::EnvFile> file) {
  if (!file) return std::move(file).error();
  return env_files::to_json(*file);
}

}  // namespace

void register_env_commands(CommandTable& table) {
  table["list_project_env"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    auto project_type = args.string("projectType");
    auto files = env_files::list_project_env(folder_path(path), project_type);
    if (!files) return std::move(files).error();
    Json out = Json::array();
    for (const auto& file : *files) out.push_back(env_files::to_json(file));
    return out;
  }};
  table["save_project_env"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    env_files::EnvEdit edit;
    edit.folder = folder_path(args.string("path"));
    edit.project_type = args.string("projectType");
    edit.file = args.string("file");
    edit.key = args.string("key");
    edit.value = args.string("value");
    return answer(env_files::save_project_env(edit));
  }};
  table["delete_project_env"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    env_files::EnvEdit edit;
    edit.folder = folder_path(args.string("path"));
    edit.project_type = args.string("projectType");
    edit.file = args.string("file");
    edit.key = args.string("key");
    return answer(env_files::delete_project_env(edit));
  }};
}

}  // namespace orlesk::commands
