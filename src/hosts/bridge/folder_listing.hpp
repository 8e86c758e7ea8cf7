// One folder's contents for the page's own folder picker (used where no native dialog can
// be shown).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "domain/common/result.hpp"

namespace orlesk::bridge {

struct FolderListing {
  std::string path;                   // absolute and canonical
  std::optional<std::string> parent;  // absent at a root
  std::vector<std::string> folders;   // sorted; hidden ones (".name") left out
  std::vector<std::string> files;     // sorted; only those with one of the extensions asked for
};

// Lists `path` (empty: the home folder). `extensions` are compared without the dot and
// without regard to letter case ("code-workspace"); none given lists no files. Entries that
// cannot be inspected are left out; a folder that cannot be opened is an error with the
// system's text.
Result<FolderListing> list_folder(const std::filesystem::path& path, const std::vector<std::string>& extensions);

}  // namespace orlesk::bridge
