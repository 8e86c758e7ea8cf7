// Code-workspace import: reading the file, resolving each folder, merging the projects.
#include "infrastructure/discovery/workspace_import.hpp"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "domain/code_workspace/strip_json_comments.hpp"
#include "domain/code_workspace/workspace_file.hpp"
#include "domain/common/ascii.hpp"
#include "domain/common/utf8.hpp"
#include "infrastructure/discovery/build_files.hpp"
#include "infrastructure/discovery/detail/parallel.hpp"
#include "infrastructure/discovery/detail/path_parts.hpp"
#include "infrastructure/discovery/folder_scan.hpp"
#include "infrastructure/discovery/gradle_modules.hpp"
#include "infrastructure/discovery/inspect_folder.hpp"
#include "platform/os_error.hpp"
#include "platform/paths.hpp"

namespace orlesk::discovery {

namespace fs = std::filesystem;
namespace cw = code_workspace;

namespace {

// The file name used in every message: the last component, else the whole path as given.
std::string file_name_of(const std::string& path) {
  // When there is no last component, or its text throws or is not valid UTF-8, the path as given
  // is used instead. Every message therefore carries some name.
  auto last = detail::last_component(platform::path_from_utf8(path));
  if (!last) return path;
  try {
    auto name = platform::path_text(*last);
    if (is_valid_utf8(name)) return name;
  } catch (const std::exception&) {
  }
  return path;
}

Result<std::string> read_workspace_text(const std::string& path, const std::string& file_name) {
  const fs::path file = platform::path_from_utf8(path);
  std::error_code ec;
  auto status = fs::status(file, ec);
  if (ec) return make_error(cw::could_not_read_message(file_name, platform::system_error_text(ec.value())), ec.value());
  if (fs::is_directory(status)) {
    return make_error(cw::could_not_read_message(file_name, std::make_error_code(std::errc::is_a_directory).message()));
  }
  // A pipe or device has no size to check and could block or never end: refuse it.
  if (!fs::is_regular_file(status)) return make_error(cw::could_not_read_message(file_name, "not a regular file"));
  auto size = fs::file_size(file, ec);
  if (ec) return make_error(cw::could_not_read_message(file_name, platform::system_error_text(ec.value())), ec.value());
  if (size > cw::MAX_WORKSPACE_FILE_BYTES) return make_error(cw::too_large_message(file_name));

  // Clears errno so that a stale value left by an earlier call is not reported as this read's
  // cause. If errno is still 0 after a failure, a fixed text is used instead.
  errno = 0;
  // Reads one byte past the limit so that a file that grew after the size check is still caught
  // below.
  auto bytes = read_file_prefix(file, cw::MAX_WORKSPACE_FILE_BYTES + 1);
  if (!bytes) {
    int code = errno;
    std::string why = code != 0 ? platform::system_error_text(code) : "the file could not be opened";
    return make_error(cw::could_not_read_message(file_name, why), code);
  }
  // Catches the file that was within the limit when its size was checked but grew before the read.
  if (bytes->size() > cw::MAX_WORKSPACE_FILE_BYTES) return make_error(cw::too_large_message(file_name));
  if (!is_valid_utf8(*bytes)) {
    return make_error(cw::could_not_read_message(file_name, "stream did not contain valid UTF-8"));
  }
  return std::move(*bytes);
}

// What one listed folder turned into: a canonical folder to take projects from, or a skip.
struct Entry {
  // The folder's "name" when the file gives one, else its "path", untrimmed in both cases.
  std::string display_name;
  // Set exactly when the folder is skipped. The canonical field is then left empty.
  std::optional<std::string> skip_reason;
  std::string canonical;  // UTF-8 text of the canonical folder, when not skipped
  // Holds the trimmed name, and is set only when that name is not blank.
  std::optional<std::string> name_override;
};

std::string trimmed(std::string_view text) { return std::string(ascii::trim(text)); }

// Tries three readings of the folder in turn: its Gradle modules, then the folder itself as one
// project, then a scan of its subfolders. The name override applies only to the single-project
// case. An empty result means the folder held no project.
std::vector<Project> projects_of(const Entry& entry, git::StatusCache& cache) {
  auto modules = gradle_modules(entry.canonical, &cache);
  if (!modules.empty()) return modules;
  if (auto project = inspect_folder(entry.canonical, std::nullopt, &cache)) {
    if (entry.name_override) project->name = *entry.name_override;
    return {std::move(*project)};
  }
  auto scan = scan_folder_report(entry.canonical, &cache);
  if (!scan) return {};
  return std::move(scan->projects);
}

}  // namespace

Result<ScanReport> import_code_workspace(const std::string& path) {
  const std::string file_name = file_name_of(path);
  auto text = read_workspace_text(path, file_name);
  if (!text) return std::move(text).error();

  auto parsed = cw::parse_workspace_file(cw::strip_json_comments(*text));
  if (!parsed) return make_error(cw::could_not_read_message(file_name, parsed.error().message));
  const auto& folders = parsed->folders;
  if (folders.size() > cw::MAX_WORKSPACE_FOLDERS) return make_error(cw::too_many_folders_message(file_name, folders.size()));

  // Relative folder paths resolve against the workspace file's folder. A bare file name has no
  // parent, so "." is used. For example, "ws/my.code-workspace" listing "app" gives "ws/app".
  fs::path base = detail::parent_as_written(platform::path_from_utf8(path)).value_or(fs::path("."));
  if (base.empty()) base = ".";

  // Resolve every folder first (cheap, and "Listed twice" depends on file order) ...
  std::vector<Entry> entries;
  // Keyed on the canonical path, so "app" and "./app/" collide. Only existing directories are
  // entered, so a later duplicate of a missing folder is reported as not found, not as listed
  // twice.
  std::set<fs::path> seen;
  for (const auto& folder : folders) {
    Entry entry;
    if (cw::has_no_path(folder)) {
      auto skip = cw::pathless_skip(folder);
      entry.display_name = std::move(skip.name);
      entry.skip_reason = std::string(skip.reason);
      entries.push_back(std::move(entry));
      continue;
    }
    auto location = platform::path_from_utf8(trimmed(*folder.path));
    if (!location.is_absolute()) location = base / location;
    entry.display_name = folder.name ? *folder.name : *folder.path;
    if (folder.name && !trimmed(*folder.name).empty()) entry.name_override = trimmed(*folder.name);

    auto canonical = platform::canonical(location);
    std::error_code ec;
    // Checks are made in a fixed order: existence, then directory, then duplicate. A later copy of
    // a folder is skipped, and the first copy is kept.
    if (!canonical) {
      entry.skip_reason = std::string(cw::kFolderNotFound);
    } else if (!fs::is_directory(*canonical, ec)) {
      entry.skip_reason = std::string(cw::kNotAFolder);
    } else if (!seen.insert(*canonical).second) {
      entry.skip_reason = std::string(cw::kListedTwice);
    } else {
      // A canonical path whose text cannot be produced, or is not UTF-8, is reported as not a
      // project.
      try {
        entry.canonical = platform::path_text(*canonical);
      } catch (const std::exception&) {
        entry.skip_reason = std::string(kNotAProjectReason);
      }
      if (!entry.skip_reason && !is_valid_utf8(entry.canonical)) {
        entry.skip_reason = std::string(kNotAProjectReason);
      }
    }
    entries.push_back(std::move(entry));
  }

  // ... then take the projects of the folders in parallel, sharing one status cache.
  git::StatusCache cache;
  // Results are indexed by entry, so file order is kept however the threads finish. Each task
  // writes only its own slot.
  std::vector<std::vector<Project>> found(entries.size());
  detail::parallel_for(entries.size(), [&](std::size_t i) {
    if (!entries[i].skip_reason) found[i] = projects_of(entries[i], cache);
  });

  ScanReport report;
  std::set<std::string> paths;
  std::set<std::string> ids;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    if (!entry.skip_reason && found[i].empty()) {
      report.skipped.push_back({entry.display_name, std::string(kNotAProjectReason)});
      continue;
    }
    if (entry.skip_reason) {
      report.skipped.push_back({entry.display_name, *entry.skip_reason});
      continue;
    }
    for (auto& project : found[i]) {
      // A project whose path an earlier folder already produced is dropped without a skip entry.
      // This happens, for example, when a parent folder's scan already took a listed child. Paths
      // compare as text.
      if (!paths.insert(project.path).second) continue;
      if (ids.count(project.id) != 0) {
        // Counts up from 2 past every id already taken. With "web" taken twice before, the ids
        // become "web", "web-2" and "web-3". If an earlier project was itself named "web-2", the
        // next one is "web-3".
        for (int n = 2;; ++n) {
          auto candidate = project.id + "-" + std::to_string(n);
          if (ids.count(candidate) == 0) {
            project.id = std::move(candidate);
            break;
          }
        }
      }
      ids.insert(project.id);
      report.projects.push_back(std::move(project));
    }
  }
  // An import never reports its root as a project.
  report.root_is_project = false;
  return report;
}

}  // namespace orlesk::discovery
