// The parsed code-workspace file: the folders it lists, and the messages of its import.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/result.hpp"

namespace orlesk::code_workspace {

inline constexpr std::size_t MAX_WORKSPACE_FILE_BYTES = 1'000'000;
inline constexpr std::size_t MAX_WORKSPACE_FOLDERS = 100;

inline constexpr std::string_view kNoPath = "No path";
inline constexpr std::string_view kRemoteFolder = "Remote folder";
inline constexpr std::string_view kFolderNotFound = "Folder not found";
inline constexpr std::string_view kNotAFolder = "Not a folder";
inline constexpr std::string_view kListedTwice = "Listed twice";
inline constexpr std::string_view kUnnamed = "(unnamed)";

struct WorkspaceFolder {
  std::optional<std::string> path;  // absolute, or relative to the workspace file's folder
  std::optional<std::string> uri;   // a folder that is not on the local disk
  std::optional<std::string> name;  // the user's display name
};

struct WorkspaceFile {
  std::vector<WorkspaceFolder> folders;
};

// Parses strict JSON (run strip_json_comments first). Members other than `folders` and the
// three folder members are ignored; null counts as absent. The error reads "line N: <what>",
// N 1-based, or 0 when the failure has no position (a member of the wrong kind).
Result<WorkspaceFile> parse_workspace_file(std::string_view json_text);

// "Could not read <file>: <why>"
std::string could_not_read_message(std::string_view file_name, std::string_view why);
// "<file> is too large to be a workspace file"
std::string too_large_message(std::string_view file_name);
// "<file> lists <count> folders; Orlesk imports up to 100"
std::string too_many_folders_message(std::string_view file_name, std::size_t count);

// The name a skipped folder without a usable path is shown by, and why it was skipped.
struct PathlessSkip {
  std::string name;
  std::string_view reason;
};
PathlessSkip pathless_skip(const WorkspaceFolder& folder);

// True when the folder gives no usable path (absent, or only white space).
bool has_no_path(const WorkspaceFolder& folder);

}  // namespace orlesk::code_workspace
