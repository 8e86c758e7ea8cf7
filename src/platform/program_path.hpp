// Finding a program on the search path (PATH). Only absolute PATH entries are searched: an
// empty or relative entry names a folder relative to wherever the child runs (often a
// repository someone else wrote), where a planted program of the wanted name must never run.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace orlesk::platform {

// The absolute entries of a PATH value (UTF-8), in order, split at `separator` (":" on POSIX,
// ";" on Windows, where an entry may also be written in double quotes). Pure text.
std::vector<std::filesystem::path> absolute_path_entries(std::string_view value, char separator);

// The files that `program` (a name without a path separator) may be, in search order: in
// each absolute PATH folder, the regular file of that name (on Windows the name itself when
// it has an extension, then with ".exe" and ".com" added). Empty when there is none.
std::vector<std::filesystem::path> program_candidates(std::string_view program);

}  // namespace orlesk::platform
