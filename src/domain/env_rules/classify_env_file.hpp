// Which relative paths are environment files of a project, and in which format.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "domain/common/project_type.hpp"
#include "domain/env_rules/env_format.hpp"

namespace orlesk::env_rules {

// The root dotenv files, in the order they are probed.
inline constexpr std::array<std::string_view, 6> kDotenvNames{".env",            ".env.local",      ".env.development",
                                                              ".env.production", ".env.staging",    ".env.test"};

// The path with every "\" turned into "/".
std::string slash_path(std::string_view path);

// The format of `path` (relative to the project folder; "\" counts as "/") for a project of
// `type`, or none when it is not one of that project's environment files. Empty, absolute
// and ".." paths never are.
std::optional<EnvFormat> classify_env_file(ProjectType type, std::string_view path);

}  // namespace orlesk::env_rules
