// system_info, open_in_editor.
#include "adapters/commands/families.hpp"
#include "infrastructure/editor/open_in_editor.hpp"
#include "infrastructure/system/system_info.hpp"

namespace orlesk::commands {

void register_system_commands(CommandTable& table) {
  table["system_info"] = {Execution::kInline, [](Context&, const Args&) -> Result<Json> {
    return Json(system::read_system_info());
  }};
  table["open_in_editor"] = {Execution::kTask, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    auto command = args.string("command");
    auto opened = editor::open_in_editor(path, command);
    if (!opened) return std::move(opened).error();
    return Json(nullptr);
  }};
}

}  // namespace orlesk::commands
