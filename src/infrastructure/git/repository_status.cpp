// A project's branch and git summary, read through libgit2, with the per-scan status cache.
#include "infrastructure/git/repository_status.hpp"

#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "domain/common/utf8.hpp"
#include "infrastructure/git/branch_listing.hpp"
#include "infrastructure/git/detail/dirty_check.hpp"
#include "infrastructure/git/detail/handles.hpp"
#include "infrastructure/git/repository.hpp"
#include "platform/os_error.hpp"
#include "platform/parallel_for.hpp"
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

std::vector<Result<RepositoryStatus>> read_repository_statuses(std::span<const std::string> paths) {
  // Reading a repository is mostly hashing and stat calls: one thread per core at most, across
  // all batches, so that a page asking for many batches never crowds out the terminal lane.
  static platform::ThreadBudget readers(platform::hardware_threads());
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
      {.max_threads = platform::hardware_threads(), .shared = &readers});
  return out;
}

}  // namespace orlesk::git
