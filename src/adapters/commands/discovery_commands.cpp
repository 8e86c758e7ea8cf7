// scan_folder, inspect_project, import_code_workspace.
#include <filesystem>
#include <system_error>

#include "adapters/commands/families.hpp"
#include "infrastructure/discovery/folder_scan.hpp"
#include "infrastructure/discovery/inspect_folder.hpp"
#include "infrastructure/discovery/workspace_import.hpp"
#include "platform/paths.hpp"

namespace orlesk::commands {

void register_discovery_commands(CommandTable& table) {
  table["scan_folder"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    auto report = discovery::scan_folder_report(path);
    if (!report) return std::move(report).error();
    return Json(report.value());
  }};
  table["inspect_project"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    std::error_code ec;
    if (!std::filesystem::is_directory(platform::path_from_utf8(path), ec)) {
      return make_error("Choose a project folder");
    }
    auto project = discovery::inspect_folder(path);
    if (!project) return make_error("This folder is not a recognized project");
    return Json(*project);
  }};
  table["import_code_workspace"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    auto report = discovery::import_code_workspace(path);
    if (!report) return std::move(report).error();
    return Json(report.value());
  }};
}

}  // namespace orlesk::commands
