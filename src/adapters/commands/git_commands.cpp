// read_project_git, list_git_branches, plan_branch_switch, switch_branch.
#include "adapters/commands/families.hpp"
#include "infrastructure/git/branch_listing.hpp"
#include "infrastructure/git/repository_status.hpp"
#include "infrastructure/git/switch_branch.hpp"
#include "infrastructure/git/switch_plan.hpp"

namespace orlesk::commands {

void register_git_commands(CommandTable& table) {
  table["read_project_git"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    auto status = git::read_repository_status(path);
    Json result = Json::object();
    result["branch"] = optional_json(status.branch);
    result["status"] = status.summary;
    return result;
  }};
  table["list_git_branches"] = {Execution::kTask, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    return Json(git::list_git_branches(path));
  }};
  table["plan_branch_switch"] = {Execution::kTask, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    auto branch = args.string("branch");
    auto fetch = args.boolean("fetch");
    return Json(git::plan_repository(path, branch, fetch));
  }};
  table["switch_branch"] = {Execution::kTask, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    auto branch = args.string("branch");
    auto base = args.optional_string("base");
    Json result;
    git::to_json(result, git::switch_branch(path, branch, base));
    return result;
  }};
}

}  // namespace orlesk::commands
