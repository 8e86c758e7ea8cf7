// open_shell, write_to_pty, resize_pty, stop_project, start_project, list_ports.
#include "adapters/commands/families.hpp"

namespace orlesk::commands {

void register_terminal_commands(CommandTable& table) {
  table["open_shell"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto project_id = args.string("projectId");
    auto path = args.string("path");
    return not_available("open_shell");
  }};
  table["write_to_pty"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto project_id = args.string("projectId");
    auto data = args.string("data");
    return not_available("write_to_pty");
  }};
  table["resize_pty"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto project_id = args.string("projectId");
    auto cols = args.port("cols");
    auto rows = args.port("rows");
    return not_available("resize_pty");
  }};
  table["stop_project"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto project_id = args.string("projectId");
    return not_available("stop_project");
  }};
  table["start_project"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto project_id = args.string("projectId");
    auto project_name = args.string("projectName");
    auto project_type = args.string("projectType");
    auto command = args.string("command");
    auto path = args.string("path");
    auto preferred = args.port("preferred");
    return not_available("start_project");
  }};
  table["list_ports"] = {Execution::kInline, [](Context& context, const Args&) -> Result<Json> {
    return Json(context.state.ports.list());
  }};
}

}  // namespace orlesk::commands
