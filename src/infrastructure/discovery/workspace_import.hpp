// Importing the folders of a code-workspace file as projects.
#pragma once

#include <string>

#include "domain/common/result.hpp"
#include "infrastructure/discovery/scan_report.hpp"

namespace orlesk::discovery {

// The projects of every folder the workspace file at `path` lists, in file order, with the
// folders that could not be used as skipped entries. Fails only when the file cannot be read,
// is too large, is not valid JSON with comments, or lists more than 100 folders.
Result<ScanReport> import_code_workspace(const std::string& path);

}  // namespace orlesk::discovery
