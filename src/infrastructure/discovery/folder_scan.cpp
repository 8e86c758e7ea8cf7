// The folder scan: Gradle root, subfolder listing, parallel inspection, ordered report.
#include "infrastructure/discovery/folder_scan.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "domain/common/utf8.hpp"
#include "infrastructure/discovery/detail/parallel.hpp"
#include "infrastructure/discovery/gradle_modules.hpp"
#include "infrastructure/discovery/inspect_folder.hpp"
#include "platform/os_error.hpp"
#include "platform/paths.hpp"

namespace orlesk::discovery {

namespace fs = std::filesystem;

namespace {

bool is_ignored(std::string_view name) {
  if (!name.empty() && name.front() == '.') return true;
  return std::find(IGNORED_FOLDER_NAMES.begin(), IGNORED_FOLDER_NAMES.end(), name) != IGNORED_FOLDER_NAMES.end();
}

template <class T>
void sort_by_name(std::vector<T>& items) {
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.name < b.name; });
}

struct Candidate {
  std::string name;  // the entry's name as text, invalid sequences replaced
  fs::path path;     // the root joined with the entry's real name
};

// What one subfolder contributes: its Gradle modules, itself, or a skipped entry.
struct Outcome {
  std::vector<Project> projects;
  bool skipped = false;
};

Outcome look_at(const Candidate& candidate, git::StatusCache& cache) {
  Outcome outcome;
  std::string path_text;
  try {
    path_text = platform::path_text(candidate.path);
  } catch (const std::exception&) {
    outcome.skipped = true;  // a name that has no UTF-8 form cannot be a project
    return outcome;
  }
  auto modules = gradle_modules(path_text, &cache);
  if (!modules.empty()) {
    for (auto& module : modules) {
      module.id = candidate.name + "-" + module.id;
      module.name = candidate.name + "/" + module.name;
    }
    outcome.projects = std::move(modules);
  } else if (auto project = inspect_folder(path_text, std::nullopt, &cache)) {
    outcome.projects.push_back(std::move(*project));
  } else {
    outcome.skipped = true;
  }
  return outcome;
}

}  // namespace

Result<ScanReport> scan_folder_report(const std::string& root, git::StatusCache* status_cache) {
  std::optional<git::StatusCache> own_cache;
  if (!status_cache) status_cache = &own_cache.emplace();

  ScanReport report;
  report.projects = gradle_modules(root, status_cache);
  if (!report.projects.empty()) {
    sort_by_name(report.projects);
    return report;
  }

  const fs::path root_path = platform::path_from_utf8(root);
  std::error_code ec;
  fs::directory_iterator it(root_path, ec);
  if (ec) return platform::path_error(ec.value(), root_path);

  std::vector<Candidate> candidates;
  // A failed step ends the listing (the iterator becomes the end iterator).
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    std::error_code entry_ec;
    if (!fs::is_directory(it->path(), entry_ec)) continue;  // follows links
    std::string name;
    try {
      name = utf8_lossy(platform::path_text(it->path().filename()));
    } catch (const std::exception&) {
      continue;
    }
    if (is_ignored(name)) continue;
    candidates.push_back({std::move(name), it->path()});
  }

  // Subfolders without a git folder of their own are projects of the root's repository, if it
  // has one: it is read on a thread of its own, across all cores, while the folders are
  // inspected (their git reads wait for it), instead of on one thread of the fan-out below.
  git::PreparedRead root_repository;
  if (std::any_of(candidates.begin(), candidates.end(), [](const Candidate& c) {
        std::error_code git_ec;
        return !fs::exists(c.path / ".git", git_ec);
      })) {
    root_repository = git::prepare_repository_status(root, *status_cache);
  }

  std::vector<Outcome> outcomes(candidates.size());
  detail::parallel_for(candidates.size(), [&](std::size_t i) { outcomes[i] = look_at(candidates[i], *status_cache); });

  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (outcomes[i].skipped) report.skipped.push_back({candidates[i].name, std::string(kNotAProjectReason)});
    for (auto& project : outcomes[i].projects) report.projects.push_back(std::move(project));
  }

  if (report.projects.empty()) {
    if (auto itself = inspect_folder(root, std::nullopt, status_cache)) {
      report.projects.push_back(std::move(*itself));
      report.skipped.clear();
      report.root_is_project = true;
      return report;
    }
  }
  sort_by_name(report.projects);
  sort_by_name(report.skipped);
  return report;
}

}  // namespace orlesk::discovery
