// The Project record: what inspection reports about one project folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/common/json.hpp"
#include "domain/common/project_type.hpp"
#include "infrastructure/discovery/project_docs.hpp"
#include "infrastructure/git/repository_status.hpp"

namespace orlesk::discovery {

using orlesk::ProjectType;
// The core only ever reports kStopped; run state belongs to the user interface.
enum class ProjectStatus { kStopped, kRunning, kError };

std::string_view project_status_name(ProjectStatus status);

struct Project {
  std::string id;    // the folder name; scans and imports may replace it
  std::string name;  // the folder name; scans and imports may replace it
  std::string path;  // the folder path exactly as given to inspection
  ProjectType project_type = ProjectType::kUnknown;
  std::string default_command;
  std::optional<std::string> git_branch;
  ProjectStatus status = ProjectStatus::kStopped;
  ProjectDocs docs;
  git::GitSummary git;
};

// Members in declaration order: id, name, path, project_type, default_command, git_branch,
// status, docs, git.
void to_json(Json& j, const Project& project);

}  // namespace orlesk::discovery
