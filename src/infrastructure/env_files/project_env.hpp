// A project's environment: list its environment files, set or delete one variable. Each
// call runs to completion on the calling thread and keeps no state.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "domain/common/project_type.hpp"
#include "domain/common/result.hpp"
#include "infrastructure/env_files/env_file.hpp"

namespace orlesk::env_files {

// Every environment file of the project, in discovery order; a file that vanished is listed
// without variables, a file that does not parse with its error. A read failure fails all.
// Stale temporary files of killed saves in the environment files' folders are deleted first.
Result<std::vector<EnvFile>> list_project_env(const std::filesystem::path& folder, ProjectType type);

struct EnvEdit {
  std::filesystem::path folder;  // the project folder
  ProjectType type = ProjectType::kUnknown;
  std::string file;              // the file's path relative to the folder
  std::string key;
  std::string value;             // unused by delete
};

// Checks, in order: file classification, value without line breaks, key
// rule of the format; then sets the variable and writes the file (creating it). Answers the
// file as it now reads. Nothing is written when any step before the write fails.
Result<EnvFile> save_project_env(const EnvEdit& edit);

// Removes the variable (no key rule); "Variable not found" also for a missing file.
Result<EnvFile> delete_project_env(const EnvEdit& edit);

}  // namespace orlesk::env_files
