// Scanning a folder of projects, one level deep.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "domain/common/result.hpp"
#include "infrastructure/discovery/scan_report.hpp"
#include "infrastructure/git/repository_status.hpp"

namespace orlesk::discovery {

inline constexpr std::string_view kNotAProjectReason =
    "No angular.json, package.json, pom.xml, build.gradle(.kts), Cargo.toml, go.mod or pubspec.yaml";

// Subfolders passed over silently (as are names that begin with ".").
inline constexpr std::array<std::string_view, 6> IGNORED_FOLDER_NAMES = {"node_modules", "target", "dist",
                                                                          "build",        "vendor", "out"};

// The projects in the folder at `root` and its immediate subfolders, and the subfolders that
// are not projects, both sorted by name (byte order). A Gradle multi-project root gives its
// modules only; a folder without project subfolders gives itself when it is a project.
// Fails only when the folder cannot be listed, with the system's text. Subfolders are
// inspected in parallel; `status_cache` as for inspect_folder (one is made when not given).
Result<ScanReport> scan_folder_report(const std::string& root, git::StatusCache* status_cache = nullptr);

}  // namespace orlesk::discovery
