// A project's branch and git summary, read through libgit2, with the per-scan status cache.
#include "infrastructure/git/repository_status.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "domain/common/utf8.hpp"
#include "infrastructure/git/detail/dirty_check.hpp"
#include "infrastructure/git/detail/handles.hpp"
#include "infrastructure/git/detail/reader_threads.hpp"
#include "infrastructure/git/repository.hpp"
#include "platform/os_error.hpp"
#include "platform/parallel_for.hpp"
#include "platform/paths.hpp"

namespace orlesk::git {

// One entry per repository, keyed by the git folder that discovery found for a project (the
// repository is opened from that folder alone, so the key fixes the working directory too).
// The first caller for a repository opens it once and reads everything that does not depend
// on the project: the branch, the distance to its upstream and the list of counting entries;
// concurrent callers for the same repository wait in call_once for that one read instead of
// reading again. If the read throws, call_once lets the next caller try again.
struct StatusCache::Impl {
  struct Entry {
    std::once_flag read;
    bool opened = false;                    // false: the folder could not be opened
    std::optional<std::string> workdir;    // nothing for a bare repository
    std::optional<std::string> branch;
    detail::Distance distance;
    std::optional<detail::CountingEntries> counting;  // nothing when the list failed
  };

  std::shared_ptr<Entry> entry_for(const std::string& key) {
    std::lock_guard lock(mutex);
    auto& entry = entries[key];
    if (!entry) entry = std::make_shared<Entry>();
    return entry;
  }

  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Entry>> entries;
};

StatusCache::StatusCache() : impl_(std::make_unique<Impl>()) {}
StatusCache::~StatusCache() = default;

namespace {

// The branch HEAD is on and its distance to that branch's upstream, from one reading of HEAD
// (nothing and zero on a detached or unborn HEAD, or a name that is not UTF-8).
struct HeadState {
  std::optional<std::string> branch;
  detail::Distance distance;
};

HeadState read_head(git_repository& repo) {
  git_reference* raw = nullptr;
  if (git_repository_head(&raw, &repo) != 0) return {};
  detail::ReferencePtr head(raw);  // the branch itself, HEAD resolved
  if (!git_reference_is_branch(head.get())) return {};
  const char* name = git_reference_shorthand(head.get());
  if (name == nullptr || !is_valid_utf8(name)) return {};
  return {std::string(name), detail::distance_to_upstream(repo, *head)};
}

std::optional<std::string> project_relative(const std::string& path, git_repository& repo) {
  const char* workdir = git_repository_workdir(&repo);
  if (workdir == nullptr || git_repository_is_bare(&repo)) return std::nullopt;
  return detail::relative_project_path(path, workdir);
}

RepositoryStatus read_status(const std::string& path) {
  auto repo = open_repository(path);
  if (!repo) return {};
  git_repository& r = **repo;
  const auto relative = project_relative(path, r);

  auto head = read_head(r);
  RepositoryStatus status;
  status.branch = std::move(head.branch);
  status.summary.dirty = detail::is_dirty(r, relative);
  status.summary.ahead = head.distance.ahead;
  status.summary.behind = head.distance.behind;
  return status;
}

// The cache's entry for the repository holding `path`, read with `split` if this call is the
// first for it; nothing outside any repository. A project folder is most often its
// repository's own working directory: opening it as such skips the search upwards and the
// second opening of the folder discovery finds.
std::shared_ptr<StatusCache::Impl::Entry> cached_entry(const std::string& path, StatusCache& cache,
                                                       detail::CountingSplit split) {
  std::optional<Repository> opened;
  std::string gitdir;
  if (auto at = open_repository_at(path)) {
    opened = std::move(at).value();
    gitdir = git_repository_path(opened->get());
  } else if (auto found = discover_repository(path)) {
    gitdir = std::move(*found);
  } else {
    return nullptr;
  }
  auto entry = cache.impl().entry_for(gitdir);
  std::call_once(entry->read, [&] {
    entry->opened = false;
    if (!opened) {
      auto repo = open_discovered(gitdir);
      if (!repo) return;
      opened = std::move(repo).value();
    }
    git_repository& r = **opened;
    detail::freeze_config(r);
    entry->workdir = working_directory(r);
    auto head = read_head(r);
    entry->branch = std::move(head.branch);
    entry->distance = head.distance;
    entry->counting = detail::counting_entries(r, split);
    entry->opened = true;
  });
  return entry;
}

// The project's folder relative to the working directory; a folder spelled as the working
// directory itself needs no resolving.
std::optional<std::string> relative_to(const std::string& path, const std::string& workdir) {
  std::string_view dir = workdir;
  if (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  std::string_view project = path;
  if (project.size() > 1 && project.back() == '/') project.remove_suffix(1);
  if (project == dir) return std::nullopt;
  return detail::relative_project_path(path, workdir);
}

RepositoryStatus read_status(const std::string& path, StatusCache& cache) {
  auto entry = cached_entry(path, cache, {});
  if (!entry || !entry->opened) return {};
  std::optional<std::string> relative;
  if (entry->workdir) relative = relative_to(path, *entry->workdir);

  RepositoryStatus status;
  status.branch = entry->branch;
  status.summary.ahead = entry->distance.ahead;
  status.summary.behind = entry->distance.behind;
  if (entry->counting) {
    const auto& paths = entry->counting->paths;
    status.summary.dirty = std::any_of(paths.begin(), paths.end(),
                                       [&](const std::string& e) { return detail::entry_in_project(e, relative); });
  }
  return status;
}

}  // namespace

void prepare_repository_status(const std::string& path, StatusCache& cache, std::size_t split_above_entries) {
  const std::size_t cores = platform::hardware_threads();
  cached_entry(path, cache, {.parts = std::min<std::size_t>(cores, 4), .split_above = split_above_entries});
}

RepositoryStatus read_repository_status(const std::string& path) { return read_status(path); }

RepositoryStatus read_repository_status(const std::string& path, StatusCache& cache) {
  return read_status(path, cache);
}

std::vector<Result<RepositoryStatus>> read_repository_statuses(std::span<const std::string> paths) {
  StatusCache cache;
  std::vector<Result<RepositoryStatus>> out(paths.size(), Result<RepositoryStatus>(RepositoryStatus{}));
  platform::parallel_for(
      paths.size(),
      [&](std::size_t i) {
        try {
          const auto folder = platform::path_from_utf8(paths[i]);
          std::error_code ec;
          // Follows links: behind a dangling link the folder is gone too. A missing folder sets ec.
          [[maybe_unused]] const auto found = std::filesystem::status(folder, ec);
          if (ec) {
            out[i] = platform::path_error(ec.value(), folder);
          } else {
            out[i] = read_repository_status(paths[i], cache);
          }
        } catch (const std::exception& e) {
          out[i] = make_error(e.what());
        }
      },
      {.max_threads = platform::hardware_threads(), .shared = &detail::reader_threads()});
  return out;
}

}  // namespace orlesk::git
