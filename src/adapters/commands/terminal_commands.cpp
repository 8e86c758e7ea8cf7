// open_shell, write_to_pty, resize_pty, stop_project, start_project, list_ports, and the JSON
// form of a port record.
#include "adapters/commands/families.hpp"
#include "adapters/commands/results.hpp"
#include "infrastructure/pty_manager/sessions.hpp"

namespace orlesk::commands {

namespace {

pty_manager::SessionServices services(Context& context) {
  return {context.handle, context.state.pty_state, context.state.running, context.state.ports};
}

}  // namespace

Json to_json(const ports::PortRecord& record) {
  Json j = Json::object();
  j["project_id"] = record.session_id;  // the record's name for the session id
  j["project_name"] = record.project_name;
  j["port"] = record.port;
  j["preferred"] = record.preferred;
  j["moved"] = record.moved;
  j["listening"] = record.listening;
  j["command"] = record.command;
  return j;
}

void register_terminal_commands(CommandTable& table) {
  // Every terminal command names its session by the argument "projectId": a session id.
  table["open_shell"] = {Execution::kTerminal, [](Context& context, const Args& args) -> Result<Json> {
    auto session_id = args.string("projectId");
    auto path = args.path_text("path");
    return answer(pty_manager::open_session_shell(services(context), session_id, path));
  }};
  table["write_to_pty"] = {Execution::kTerminal, [](Context& context, const Args& args) -> Result<Json> {
    auto session_id = args.string("projectId");
    auto data = args.string("data");
    return answer(pty_manager::write_session(context.state.pty_state, session_id, data));
  }};
  table["resize_pty"] = {Execution::kTerminal, [](Context& context, const Args& args) -> Result<Json> {
    auto session_id = args.string("projectId");
    auto cols = args.uint16("cols");
    auto rows = args.uint16("rows");
    return answer(pty_manager::resize_session(context.state.pty_state, session_id, {.rows = rows, .cols = cols}));
  }};
  table["stop_project"] = {Execution::kTerminal, [](Context& context, const Args& args) -> Result<Json> {
    auto session_id = args.string("projectId");
    // Stop means everything of the project: its Storybook server too.
    context.state.storybook.stop(session_id);
    return answer(pty_manager::stop_project(context.state.pty_state, context.state.ports, context.state.running,
                                            session_id));
  }};
  table["start_project"] = {Execution::kTerminal, [](Context& context, const Args& args) -> Result<Json> {
    pty_manager::StartRequest request;
    request.session_id = args.string("projectId");
    request.project_name = args.string("projectName");
    // Only "SpringBoot", "Angular" and "Flutter" change the command, compared exactly; any
    // other text composes as the remaining types do.
    request.type = project_type_from_name(args.string("projectType")).value_or(ProjectType::kUnknown);
    request.command = args.string("command");
    request.path = args.path_text("path");
    request.preferred = args.uint16("preferred");
    request.keep_port = args.optional_uint16("keepPort");
    return answer(pty_manager::start_project(services(context), request));
  }};
  table["list_ports"] = {Execution::kTask, [](Context& context, const Args&) -> Result<Json> {
    Json out = Json::array();
    for (const auto& record : context.state.ports.list()) out.push_back(to_json(record));
    return out;
  }};
}

}  // namespace orlesk::commands
