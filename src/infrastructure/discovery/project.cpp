// Names and JSON form of the Project record.
#include "infrastructure/discovery/project.hpp"

namespace orlesk::discovery {

// kStopped falls out of the switch, as would any value outside the three cases, so both give
// "Stopped".
std::string_view project_status_name(ProjectStatus status) {
  switch (status) {
    case ProjectStatus::kRunning: return "Running";
    case ProjectStatus::kError: return "Error";
    case ProjectStatus::kStopped: break;
  }
  return "Stopped";
}

// Every key is written on every call, so the object always has the same eight keys, whichever
// optional fields are set.
void to_json(Json& j, const ProjectDocs& docs) {
  j = Json::object();
  j["readme"] = docs.readme;
  j["changelog"] = docs.changelog;
  j["storybook"] = docs.storybook;
  j["storybook_command"] = optional_json(docs.storybook_command);
  j["storybook_port"] = optional_json(docs.storybook_port);
  j["openapi_file"] = optional_json(docs.openapi_file);
  j["swagger_path"] = optional_json(docs.swagger_path);
  j["api_port"] = optional_json(docs.api_port);
}

// The project type and status are written as their names rather than as numbers; docs goes through
// the ProjectDocs conversion above.
void to_json(Json& j, const Project& project) {
  j = Json::object();
  j["id"] = project.id;
  j["name"] = project.name;
  j["path"] = project.path;
  j["project_type"] = project_type_name(project.project_type);
  j["default_command"] = project.default_command;
  j["git_branch"] = optional_json(project.git_branch);
  j["status"] = project_status_name(project.status);
  j["docs"] = project.docs;
  j["git"] = project.git;
}

}  // namespace orlesk::discovery
