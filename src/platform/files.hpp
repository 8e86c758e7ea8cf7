// File-system operations whose behaviour differs by platform.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::platform {

// The mode of the file that write_file_atomic writes, on POSIX (on Windows the folder's access
// rules apply either way).
enum class NewFileAccess {
  kDefault,          // an existing file keeps its mode; a new one gets 0666 less the umask
  kOwnerOnly,        // an existing file keeps its mode; a new one gets 0600
  kAlwaysOwnerOnly,  // 0600, also where the file existed with another mode
};

// Replaces the file at `path` with exactly `bytes`, atomically: the text goes to a temporary
// file in the same folder (".NAME.orlesk-XXXXXX"), readable by the owner only, is flushed to
// disk and renamed over the old file, and only then takes the mode `access` asks for (so a
// temporary file left by a process killed mid-write never shows its text to anyone else). On
// any failure before the rename the old file is left byte for byte as it was; the error names
// `path` and carries the system's text.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                         NewFileAccess access = NewFileAccess::kDefault);

// How many bytes the temporary name of write_file_atomic adds to the file's name, at most.
inline constexpr std::size_t kWriteTempNameExtra = 19;

// Creates the folder `path` (and missing parents) for its owner only: 0700 on POSIX whatever
// the umask. An existing folder must be ours: one that belongs to another user is refused,
// one of ours that others may write to is tightened to 0700; the refusal names the folder
// (and its mode where others may write to it). Existing parents are left as they are.
Status create_private_folder(const std::filesystem::path& path);

// Deletes the temporary files of write_file_atomic directly inside `folder` that were last
// written before `older_than`: a process that died mid-write leaves them behind. Files of any
// other name, folders and links are never touched. Answers how many were deleted; a folder
// that cannot be listed deletes nothing.
std::size_t remove_stale_write_temps(const std::filesystem::path& folder,
                                     std::filesystem::file_time_type older_than);

}  // namespace orlesk::platform
