// Finding the environment files that exist in a project folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "domain/common/project_type.hpp"
#include "domain/common/result.hpp"

namespace orlesk::env_files {

// The relative paths ("/"-separated) of the project's environment files that exist as
// regular files, sorted byte-wise without duplicates. Fails only when the folder cannot be
// resolved (with the system's text); unreadable folders and files are skipped.
Result<std::vector<std::string>> discover_env_files(const std::filesystem::path& folder, ProjectType type);

// The folders ("/"-separated, relative; "" is the project folder) whose files discovery lists
// for `type`: where a save of a new environment file writes, beside the files discovered.
std::vector<std::string> env_folders(ProjectType type);

}  // namespace orlesk::env_files
