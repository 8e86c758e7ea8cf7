// A project's branch and git summary, read through libgit2, with the per-scan status cache.
#include "infrastructure/git/repository_status.hpp"

#include <map>
#include <mutex>
#include <vector>

#include "domain/common/utf8.hpp"
#include "infrastructure/git/branch_listing.hpp"
#include "infrastructure/git/detail/dirty_check.hpp"
#include "infrastructure/git/detail/handles.hpp"
#include "infrastructure/git/repository.hpp"
#include "platform/paths.hpp"

namespace orlesk::git {

// One entry per repository (keyed by its canonical git folder and working directory). The
// first caller for a repository builds its list of counting entries; concurrent callers for
// the same repository wait in call_once for that one build instead of building again. If the
// build throws, call_once lets the next caller try again.
struct StatusCache::Impl {
  struct Entry {
    std::once_flag built;
    bool listed = false;               // false when the status list could not be built
    std::vector<std::string> counting;  // counting entry paths, in index order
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

std::string canonical_text(const char* path) {
  if (path == nullptr) return {};
  auto canonical = platform::canonical(platform::path_from_utf8(path));
  return canonical ? platform::path_text(*canonical) : std::string(path);
}

std::string cache_key(git_repository& repo) {
  return canonical_text(git_repository_path(&repo)) + '\n' + canonical_text(git_repository_workdir(&repo));
}

bool cached_dirty(git_repository& repo, const std::optional<std::string>& relative, StatusCache& cache) {
  auto entry = cache.impl().entry_for(cache_key(repo));
  std::call_once(entry->built, [&] {
    std::vector<std::string> counting;
    entry->listed = detail::walk_counting_entries(repo, [&](std::string_view path) {
      counting.emplace_back(path);
      return false;
    });
    entry->counting = std::move(counting);
  });
  if (!entry->listed) return false;
  for (const auto& path : entry->counting) {
    if (detail::entry_in_project(path, relative)) return true;
  }
  return false;
}

GitSummary upstream_distance(git_repository& repo) {
  // HEAD is resolved again here, independently of the branch name read earlier.
  auto name = head_branch(repo);
  if (!name) return {};
  git_reference* raw = nullptr;
  if (git_branch_lookup(&raw, &repo, name->c_str(), GIT_BRANCH_LOCAL) != 0) return {};
  detail::ReferencePtr branch(raw);
  auto distance = detail::distance_to_upstream(repo, *branch);
  return {false, distance.ahead, distance.behind};
}

RepositoryStatus read_status(const std::string& path, StatusCache* cache) {
  auto repo = open_repository(path);
  if (!repo) return {};
  git_repository& r = **repo;

  std::optional<std::string> relative;
  if (const char* workdir = git_repository_workdir(&r); workdir != nullptr && !git_repository_is_bare(&r)) {
    relative = detail::relative_project_path(path, workdir);
  }

  RepositoryStatus status;
  status.branch = head_branch(r);
  status.summary.dirty = cache != nullptr ? cached_dirty(r, relative, *cache) : detail::is_dirty(r, relative);
  auto distance = upstream_distance(r);
  status.summary.ahead = distance.ahead;
  status.summary.behind = distance.behind;
  return status;
}

}  // namespace

RepositoryStatus read_repository_status(const std::string& path) { return read_status(path, nullptr); }

RepositoryStatus read_repository_status(const std::string& path, StatusCache& cache) {
  return read_status(path, &cache);
}

}  // namespace orlesk::git
