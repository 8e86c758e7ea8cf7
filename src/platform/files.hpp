// File-system operations whose behaviour differs by platform.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::platform {

// Who may read a file that write_file_atomic creates (an existing file keeps its own mode).
enum class NewFileAccess {
  kDefault,    // 0666 less the umask on POSIX
  kOwnerOnly,  // 0600 on POSIX; on Windows the folder's access rules apply either way
};

// Replaces the file at `path` with exactly `bytes`, atomically: the text goes to a temporary
// file in the same folder (".NAME.orlesk-XXXXXX"), is flushed to disk, takes the old file's
// permission bits, and is renamed over the old file. On any failure the old file is left byte
// for byte as it was and the error names `path` and carries the system's text. A missing file
// is created with the mode `access` asks for.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                         NewFileAccess access = NewFileAccess::kDefault);

// How many bytes the temporary name of write_file_atomic adds to the file's name, at most.
inline constexpr std::size_t kWriteTempNameExtra = 19;

// Creates the folder `path` (and missing parents) readable by its owner only (0700 on POSIX;
// parents get the usual mode). A folder that exists already is left as it is.
Status create_private_folder(const std::filesystem::path& path);

// Deletes the temporary files of write_file_atomic directly inside `folder` that were last
// written before `older_than`: a process that died mid-write leaves them behind. Files of any
// other name, folders and links are never touched. Answers how many were deleted; a folder
// that cannot be listed deletes nothing.
std::size_t remove_stale_write_temps(const std::filesystem::path& folder,
                                     std::filesystem::file_time_type older_than);

}  // namespace orlesk::platform
