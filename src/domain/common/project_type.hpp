// The kinds of project, by the names that cross between the core and the user interface.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk {

// Serialised by name; inspection never produces kUnknown.
enum class ProjectType { kAngular, kFlutter, kSpringBoot, kJava, kRust, kGo, kNode, kUnknown };

inline constexpr std::array<std::string_view, 8> kProjectTypeNames = {"Angular", "Flutter", "SpringBoot", "Java",
                                                                      "Rust",    "Go",      "Node",       "Unknown"};

inline constexpr std::string_view project_type_name(ProjectType type) {
  return kProjectTypeNames[static_cast<std::size_t>(type)];
}

// The type named exactly, case-sensitively, as a Project reports it ("SpringBoot"), else nothing.
inline constexpr std::optional<ProjectType> project_type_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kProjectTypeNames.size(); ++i) {
    if (kProjectTypeNames[i] == name) return static_cast<ProjectType>(i);
  }
  return std::nullopt;
}

// As project_type_from_name, or the error "Unknown project type <name>".
inline Result<ProjectType> parse_project_type(std::string_view name) {
  if (auto type = project_type_from_name(name)) return *type;
  return make_error("Unknown project type " + std::string(name));
}

}  // namespace orlesk
