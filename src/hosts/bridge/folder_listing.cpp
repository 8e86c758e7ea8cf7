// Folder listing for the page's picker.
#include "hosts/bridge/folder_listing.hpp"

#include <algorithm>
#include <system_error>

#include "domain/common/ascii.hpp"
#include "platform/file_dialog.hpp"
#include "platform/paths.hpp"

namespace orlesk::bridge {

namespace fs = std::filesystem;

// Lists one folder for the picker: the request (or the home folder) is made canonical, must be a
// directory, and its entries are split into visible subfolders and files matching the wanted
// extensions, both sorted.
Result<FolderListing> list_folder(const fs::path& requested, const std::vector<std::string>& extensions) {
  fs::path start = requested.empty() ? platform::home_folder() : requested;
  // An empty request falls back to the home folder; if that is unknown too, there is nothing to
  // list.
  if (start.empty()) return make_error("The home folder is not known");
  auto canonical = platform::canonical(start);
  if (!canonical) return std::move(canonical).error();  // the message names the path

  std::error_code ec;
  if (!fs::is_directory(*canonical, ec)) {
    return make_error(platform::path_text(*canonical) + ": " + std::make_error_code(std::errc::not_a_directory).message());
  }
  // An error opening the folder is reported with the system's code and text.
  fs::directory_iterator it(*canonical, fs::directory_options::skip_permission_denied, ec);
  if (ec) return make_error(platform::path_text(*canonical) + ": " + ec.message(), ec.value());

  // Extensions are lower-cased and lose one leading dot, and empty ones are dropped:
  // ".Code-Workspace" becomes "code-workspace".
  std::vector<std::string> wanted;
  for (const auto& ext : extensions) {
    std::string e = ascii::to_lower(ext);
    if (!e.empty() && e.front() == '.') e.erase(0, 1);
    if (!e.empty()) wanted.push_back(std::move(e));
  }

  FolderListing listing;
  listing.path = platform::path_text(*canonical);
  // A root such as "/" has no relative path, so it gets no parent; "/home" gets "/".
  if (canonical->has_relative_path()) listing.parent = platform::path_text(canonical->parent_path());
  // The loop stops at the first error from advancing, and that error is reported below instead of
  // a partial listing.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = platform::path_text(it->path().filename());
    std::error_code entry_ec;
    // entry_ec is not checked: an entry whose type cannot be read is neither a folder nor a file
    // and is left out.
    if (it->is_directory(entry_ec)) {  // follows links, as a picker would
      if (!name.empty() && name.front() != '.') listing.folders.push_back(name);
    } else if (!wanted.empty() && it->is_regular_file(entry_ec)) {
      // Only the last suffix is compared: for "a.tar.gz" it is "gz".
      std::string ext = ascii::to_lower(platform::path_text(it->path().extension()));
      if (!ext.empty()) ext.erase(0, 1);
      if (std::find(wanted.begin(), wanted.end(), ext) != wanted.end()) listing.files.push_back(name);
    }
  }
  if (ec) return make_error(platform::path_text(*canonical) + ": " + ec.message(), ec.value());
  // A plain byte-wise sort, so upper-case names come before lower-case ones.
  std::sort(listing.folders.begin(), listing.folders.end());
  std::sort(listing.files.begin(), listing.files.end());
  return listing;
}

}  // namespace orlesk::bridge
