// The Project record: what inspection reports about one project folder.
#pragma once

#include <optional>
#include <string>

#include "domain/common/project_type.hpp"
#include "infrastructure/discovery/project_docs.hpp"
#include "infrastructure/git/repository_status.hpp"

namespace orlesk::discovery {

using orlesk::ProjectType;
// Run state belongs to the user interface: the core reports every project as stopped.
enum class ProjectStatus { kStopped };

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

}  // namespace orlesk::discovery
