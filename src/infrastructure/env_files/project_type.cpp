// Project type names.
#include "infrastructure/env_files/project_type.hpp"

#include <array>
#include <string>
#include <utility>

namespace orlesk::env_files {

Result<ProjectType> parse_project_type(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, ProjectType>, 8> kNames{{
      {"Angular", ProjectType::kAngular},
      {"Flutter", ProjectType::kFlutter},
      {"SpringBoot", ProjectType::kSpringBoot},
      {"Java", ProjectType::kJava},
      {"Rust", ProjectType::kRust},
      {"Go", ProjectType::kGo},
      {"Node", ProjectType::kNode},
      {"Unknown", ProjectType::kUnknown},
  }};
  for (const auto& [text, type] : kNames) {
    if (text == name) return type;
  }
  return make_error("Unknown project type " + std::string(name));
}

}  // namespace orlesk::env_files
