// scan_folder, inspect_project, import_code_workspace.
#include "adapters/commands/families.hpp"

namespace orlesk::commands {

void register_discovery_commands(CommandTable& table) {
  table["scan_folder"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    return not_available("scan_folder");
  }};
  table["inspect_project"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    return not_available("inspect_project");
  }};
  table["import_code_workspace"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    return not_available("import_code_workspace");
  }};
}

}  // namespace orlesk::commands
