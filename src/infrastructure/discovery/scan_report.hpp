// The answer of a folder scan or a code-workspace import.
#pragma once

#include <vector>

#include "infrastructure/discovery/project.hpp"
#include "infrastructure/discovery/skipped_folder.hpp"

namespace orlesk::discovery {

struct ScanReport {
  std::vector<Project> projects;
  std::vector<SkippedFolder> skipped;
  bool root_is_project = false;  // the scanned folder itself is the only project
};

}  // namespace orlesk::discovery
