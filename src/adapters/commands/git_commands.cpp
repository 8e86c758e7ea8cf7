// read_project_git, list_git_branches, plan_branch_switch, switch_branch.
#include "adapters/commands/families.hpp"

namespace orlesk::commands {

void register_git_commands(CommandTable& table) {
  table["read_project_git"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    return not_available("read_project_git");
  }};
  table["list_git_branches"] = {Execution::kTask, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    return not_available("list_git_branches");
  }};
  table["plan_branch_switch"] = {Execution::kTask, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    auto branch = args.string("branch");
    auto fetch = args.boolean("fetch");
    return not_available("plan_branch_switch");
  }};
  table["switch_branch"] = {Execution::kTask, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    auto branch = args.string("branch");
    auto base = args.optional_string("base");
    return not_available("switch_branch");
  }};
}

}  // namespace orlesk::commands
