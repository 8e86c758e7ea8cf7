// The answer of a folder scan or a code-workspace import.
#pragma once

#include <vector>

#include "domain/common/json.hpp"
#include "infrastructure/discovery/project.hpp"
#include "infrastructure/discovery/skipped_folder.hpp"

namespace orlesk::discovery {

struct ScanReport {
  std::vector<Project> projects;
  std::vector<SkippedFolder> skipped;
  bool root_is_project = false;  // the scanned folder itself is the only project
};

inline void to_json(Json& j, const ScanReport& report) {
  j = Json::object();
  j["projects"] = report.projects;
  j["skipped"] = report.skipped;
  j["root_is_project"] = report.root_is_project;
}

}  // namespace orlesk::discovery
