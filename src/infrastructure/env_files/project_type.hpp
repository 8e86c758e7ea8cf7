// The kinds of project, as the user interface names them, for choosing environment files.
#pragma once

#include <string_view>

#include "domain/common/project_type.hpp"
#include "domain/common/result.hpp"

namespace orlesk::env_files {

using orlesk::ProjectType;

// The exact, case-sensitive name ("SpringBoot"), or "Unknown project type <name>".
Result<ProjectType> parse_project_type(std::string_view name);

}  // namespace orlesk::env_files
