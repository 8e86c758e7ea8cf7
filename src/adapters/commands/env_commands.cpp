// list_project_env, save_project_env, delete_project_env.
#include "adapters/commands/families.hpp"

namespace orlesk::commands {

void register_env_commands(CommandTable& table) {
  table["list_project_env"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    auto project_type = args.string("projectType");
    return not_available("list_project_env");
  }};
  table["save_project_env"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    auto project_type = args.string("projectType");
    auto file = args.string("file");
    auto key = args.string("key");
    auto value = args.string("value");
    return not_available("save_project_env");
  }};
  table["delete_project_env"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    auto project_type = args.string("projectType");
    auto file = args.string("file");
    auto key = args.string("key");
    return not_available("delete_project_env");
  }};
}

}  // namespace orlesk::commands
