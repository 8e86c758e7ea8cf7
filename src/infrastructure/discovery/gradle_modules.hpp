// Expanding a Gradle multi-project build into one project per included module.
#pragma once

#include <string>
#include <vector>

#include "infrastructure/discovery/project.hpp"
#include "infrastructure/git/repository_status.hpp"

namespace orlesk::discovery {

// One Project per module that the folder's settings file includes and that is an existing
// project folder, in the order the settings file names them; id "lib-core", name "lib/core".
// Every module inherits the root build text. Empty when the folder has no settings file.
// `status_cache` as for inspect_folder.
std::vector<Project> gradle_modules(const std::string& folder, git::StatusCache* status_cache = nullptr);

}  // namespace orlesk::discovery
