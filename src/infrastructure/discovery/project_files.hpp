// Finding a project's documents and lock files.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orlesk::discovery {

// Candidate names of a project's readme and changelog, in the order they are tried.
inline constexpr std::array<std::string_view, 4> kReadmeNames = {"README.md", "README.markdown", "README.txt",
                                                                 "README"};
inline constexpr std::array<std::string_view, 3> kChangelogNames = {"CHANGELOG.md", "HISTORY.md", "CHANGES.md"};

// The first candidate that is a file in `folder`: by its exact name, else by a listed entry
// whose name equals it ignoring ASCII letter case. An earlier candidate wins over a later one.
std::optional<std::filesystem::path> find_document(const std::filesystem::path& folder,
                                                   std::span<const std::string_view> candidates);

// The OpenAPI or Swagger file in the folder, its "docs" or its "api" subfolder, relative to the
// folder and written with "/" ("docs/openapi.yaml").
std::optional<std::string> find_openapi_file(const std::filesystem::path& folder);

// "pnpm", "yarn" or "npm", by the lock file present.
std::string detect_package_manager(const std::filesystem::path& folder);

}  // namespace orlesk::discovery
