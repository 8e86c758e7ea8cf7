// File-system operations whose behaviour differs by platform.
#pragma once

#include <filesystem>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::platform {

// Replaces the file at `path` with exactly `bytes`, atomically: the text goes to a temporary
// file in the same folder, is flushed to disk, takes the old file's permission bits, and is
// renamed over the old file. On any failure the old file is left byte for byte as it was and
// the error names `path` and carries the system's text. A missing file is created (mode 0666
// less umask).
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace orlesk::platform
