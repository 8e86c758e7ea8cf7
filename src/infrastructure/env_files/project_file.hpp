// Locating, reading and writing a file of a project, never outside the project folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::env_files {

inline constexpr const char* kOutsideProject = "File is outside the project";

// The absolute path for `rel` (relative, "\" or "/" separated, no empty, "." or ".." parts)
// inside `folder`. An existing file must resolve (links followed) inside the canonical
// folder and its canonical path is answered; for a missing file, the nearest existing
// ancestor must resolve inside the folder, so that no folder is ever created through a link
// that leads out. Fails with "File is outside the project" or the system's text.
Result<std::filesystem::path> resolve_project_file(const std::filesystem::path& folder, std::string_view rel);

// The file's text, with invalid UTF-8 replaced by U+FFFD; nothing when no regular file is
// there.
Result<std::optional<std::string>> read_env_text(const std::filesystem::path& folder, std::string_view rel);

// Replaces the file's whole content with `text`, creating missing folders. The file is
// replaced atomically: on failure the old content is still there, byte for byte. Stale
// temporary files of earlier saves beside it go first (see remove_stale_saves).
Status write_env_text(const std::filesystem::path& folder, std::string_view rel, std::string_view text);

// Deletes the temporary files that saves killed mid-write left directly in the project's
// folder `rel_dir` ("/"-separated, relative; "" for the project folder), once they are a
// minute old (a younger one may belong to a save that is still running). Only our own
// temporary names are touched, and only in a folder that lies inside the project.
void remove_stale_saves(const std::filesystem::path& folder, std::string_view rel_dir);

}  // namespace orlesk::env_files
