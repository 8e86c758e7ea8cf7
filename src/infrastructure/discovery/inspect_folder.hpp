// Deciding whether a folder is a project, of which kind, how it starts, and what it documents.
#pragma once

#include <optional>
#include <string>

#include "infrastructure/discovery/project.hpp"
#include "infrastructure/git/repository_status.hpp"

namespace orlesk::discovery {

// The Project in the folder at `path` (UTF-8 text, kept as given in Project::path), or nothing
// when the folder is not a project. `inherited_build_text` is the root build text of a Gradle
// multi-project build; it makes the folder a Gradle project. `status_cache`, when given, shares
// repository status lists with the other projects of one call; it must outlive the call.
// Never fails otherwise: unreadable files count as absent. Thread-safe.
std::optional<Project> inspect_folder(const std::string& path,
                                      const std::optional<std::string>& inherited_build_text = std::nullopt,
                                      git::StatusCache* status_cache = nullptr);

}  // namespace orlesk::discovery
