// Canonical paths and containment checks.
#pragma once

#include <filesystem>
#include <string>

#include "domain/common/result.hpp"

namespace orlesk::platform {

// The absolute path with every link resolved. On Windows the result is written without the
// extended-length prefix (\\?\) wherever the path can be written without it, because cmd.exe
// cannot use such a path as its working directory.
Result<std::filesystem::path> canonical(const std::filesystem::path& path);

// True when `child` equals `parent` or lies below it, compared component by component
// (both should be canonical).
bool is_inside(const std::filesystem::path& child, const std::filesystem::path& parent);

// The path as UTF-8 text.
std::string path_text(const std::filesystem::path& path);

}  // namespace orlesk::platform
