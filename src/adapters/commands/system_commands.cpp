// system_info, open_in_editor, and the JSON form of the system information.
#include "adapters/commands/families.hpp"
#include "adapters/commands/results.hpp"
#include "infrastructure/editor/open_in_editor.hpp"
#include "infrastructure/system/system_info.hpp"

namespace orlesk::commands {

// Optional members are written as null when absent; the others are always present, so every answer
// has the same ten keys.
Json to_json(const system::SystemInfo& info) {
  Json j = Json::object();
  j["app_version"] = info.app_version;
  j["built_at"] = info.built_at;
  j["os"] = info.os;
  j["os_version"] = optional_json(info.os_version);
  j["arch"] = info.arch;
  j["home"] = optional_json(info.home);
  j["zsh"] = optional_json(info.zsh);
  j["oh_my_zsh"] = info.oh_my_zsh;
  j["starship"] = info.starship;
  j["bash_version"] = optional_json(info.bash_version);
  return j;
}

void register_system_commands(CommandTable& table) {
  // system_info is kInline: it runs on the strand, one at a time with the other quick commands.
  table["system_info"] = {Execution::kInline, [](Context&, const Args&) -> Result<Json> {
    return to_json(system::read_system_info());
  }};
  // open_in_editor runs as a kTask on the shared pool; answer passes an error through unchanged
  // and turns a success into its JSON answer.
  table["open_in_editor"] = {Execution::kTask, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.path_text("path");
    auto command = args.string("command");
    return answer(editor::open_in_editor(path, command));
  }};
}

}  // namespace orlesk::commands
