// system_info, open_in_editor.
#include "adapters/commands/families.hpp"

namespace orlesk::commands {

void register_system_commands(CommandTable& table) {
  table["system_info"] = {Execution::kInline, [](Context&, const Args&) -> Result<Json> {
    return not_available("system_info");
  }};
  table["open_in_editor"] = {Execution::kTask, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    auto command = args.string("command");
    return not_available("open_in_editor");
  }};
}

}  // namespace orlesk::commands
