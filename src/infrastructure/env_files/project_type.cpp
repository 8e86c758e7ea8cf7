// Project type names.
#include "infrastructure/env_files/project_type.hpp"

#include <string>

namespace orlesk::env_files {

// Any name project_type_from_name does not know fails with that name quoted in the message.
Result<ProjectType> parse_project_type(std::string_view name) {
  if (auto type = project_type_from_name(name)) return *type;
  return make_error("Unknown project type " + std::string(name));
}

}  // namespace orlesk::env_files
