// Taking a path apart as written: its last named component and the folder above it.
#pragma once

#include <filesystem>
#include <optional>

namespace orlesk::discovery::detail {

// The last named component of `path`: trailing separators and "." components are passed over;
// nothing for a root, an empty path, or a path that ends in "..".
inline std::optional<std::filesystem::path> last_component(const std::filesystem::path& path) {
  std::optional<std::filesystem::path> last;
  for (const auto& part : path.relative_path()) {
    if (part.empty() || part == ".") continue;
    last = part;
  }
  if (!last || *last == "..") return std::nullopt;
  return last;
}

// The folder above `path` as written (not resolved), or nothing at a root or an empty path.
inline std::optional<std::filesystem::path> parent_as_written(std::filesystem::path path) {
  while (path.has_relative_path() && (path.filename().empty() || path.filename() == ".")) path = path.parent_path();
  if (!path.has_relative_path()) return std::nullopt;
  return path.parent_path();
}

}  // namespace orlesk::discovery::detail
