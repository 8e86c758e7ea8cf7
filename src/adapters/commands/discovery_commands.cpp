// scan_folder, inspect_project, import_code_workspace, and the JSON form of their results.
#include <filesystem>
#include <system_error>

#include "adapters/commands/families.hpp"
#include "adapters/commands/results.hpp"
#include "infrastructure/discovery/folder_scan.hpp"
#include "infrastructure/discovery/inspect_folder.hpp"
#include "infrastructure/discovery/workspace_import.hpp"
#include "platform/paths.hpp"

namespace orlesk::commands {

// Each field is assigned under a fixed key whether or not it holds a value, so every project's
// docs object has the same set of keys.
Json to_json(const discovery::ProjectDocs& docs) {
  Json j = Json::object();
  j["readme"] = docs.readme;
  j["changelog"] = docs.changelog;
  j["storybook"] = docs.storybook;
  j["storybook_command"] = optional_json(docs.storybook_command);
  j["storybook_port"] = optional_json(docs.storybook_port);
  j["openapi_file"] = optional_json(docs.openapi_file);
  j["swagger_path"] = optional_json(docs.swagger_path);
  j["api_port"] = optional_json(docs.api_port);
  return j;
}

Json to_json(const discovery::Project& project) {
  Json j = Json::object();
  j["id"] = project.id;
  j["name"] = project.name;
  j["path"] = project.path;
  j["project_type"] = project_type_name(project.project_type);
  j["default_command"] = project.default_command;
  j["git_branch"] = optional_json(project.git_branch);
  switch (project.status) {
    // Only kStopped is written, as the text "Stopped". Any other status leaves the key unset.
    case discovery::ProjectStatus::kStopped: j["status"] = "Stopped"; break;
  }
  j["docs"] = to_json(project.docs);
  j["git"] = to_json(project.git);
  return j;
}

Json to_json(const discovery::ScanReport& report) {
  Json projects = Json::array();
  for (const auto& project : report.projects) projects.push_back(to_json(project));
  Json skipped = Json::array();
  // Each skipped folder becomes an object with name and reason, because every inner pair is a
  // string followed by a value.
  for (const auto& folder : report.skipped) skipped.push_back({{"name", folder.name}, {"reason", folder.reason}});
  Json j = Json::object();
  j["projects"] = std::move(projects);
  j["skipped"] = std::move(skipped);
  j["root_is_project"] = report.root_is_project;
  return j;
}

void register_discovery_commands(CommandTable& table) {
  // All three commands are marked kSlow. Their arguments are read first, so a bad or missing path
  // throws ArgumentError before any folder is touched.
  table["scan_folder"] = {Execution::kSlow, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.path_text("path");
    return answer(discovery::scan_folder_report(path));
  }};
  table["inspect_project"] = {Execution::kSlow, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.path_text("path");
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path give false instead of throwing,
    // so the caller gets "Choose a project folder". The check converts the UTF-8 text to a path,
    // while inspect_folder receives the text itself.
    if (!std::filesystem::is_directory(platform::path_from_utf8(path), ec)) {
      return make_error("Choose a project folder");
    }
    auto project = discovery::inspect_folder(path);
    // An empty result from inspect_folder means the folder exists but matched no project type.
    if (!project) return make_error("This folder is not a recognized project");
    return to_json(*project);
  }};
  table["import_code_workspace"] = {Execution::kSlow, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.path_text("path");
    return answer(discovery::import_code_workspace(path));
  }};
}

}  // namespace orlesk::commands
