// A project's branch and git summary, read through libgit2, with the per-scan status cache.
#include "infrastructure/git/repository_status.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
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
// The first caller for a repository claims its entry and reads everything that does not depend
// on the project: the branch, the distance to its upstream and the list of counting entries;
// later callers wait for that one read instead of reading again, and get its exception if it
// threw. A claim can be handed to another thread (a scan reads its root's repository ahead).
struct StatusCache::Impl {
  struct Entry {
    std::promise<void> done;
    std::shared_future<void> ready = done.get_future().share();
    bool opened = false;                    // false: the folder could not be opened
    std::optional<std::string> workdir;    // nothing for a bare repository
    std::optional<std::string> branch;
    detail::Distance distance;
    std::optional<detail::CountingEntries> counting;  // nothing when the list failed
  };

  // The entry for `key`, and whether this call claimed it (the caller must then fill it).
  std::pair<std::shared_ptr<Entry>, bool> claim(const std::string& key) {
    std::lock_guard lock(mutex);
    auto& entry = entries[key];
    if (entry) return {entry, false};
    entry = std::make_shared<Entry>();
    return {entry, true};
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

// The repository holding `path`: its git folder, and the repository already open when `path`
// is its own folder. A project folder is most often its repository's working directory:
// opening it as such skips the search upwards and the second opening of the folder discovery
// finds. Nothing outside any repository.
struct Located {
  std::string gitdir;
  std::optional<Repository> opened;
};

std::optional<Located> locate(const std::string& path) {
  if (auto at = open_repository_at(path)) {
    std::string gitdir = git_repository_path(at->get());
    return Located{std::move(gitdir), std::move(at).value()};
  }
  if (auto found = discover_repository(path)) return Located{std::move(*found), std::nullopt};
  return std::nullopt;
}

// Fills a claimed entry and marks it done, or passes on the exception to its waiters.
void fill(StatusCache::Impl::Entry& entry, Located& located, detail::CountingSplit split) {
  try {
    if (!located.opened) {
      if (auto repo = open_discovered(located.gitdir)) located.opened = std::move(repo).value();
    }
    if (located.opened) {
      git_repository& r = **located.opened;
      detail::freeze_config(r);
      entry.workdir = working_directory(r);
      auto head = read_head(r);
      entry.branch = std::move(head.branch);
      entry.distance = head.distance;
      entry.counting = detail::counting_entries(r, split);
      entry.opened = true;
    }
  } catch (...) {
    entry.done.set_exception(std::current_exception());
    throw;
  }
  entry.done.set_value();
}

// The cache's entry for the repository holding `path`, once read; nothing outside any
// repository. Rethrows what the read of that repository threw.
std::shared_ptr<StatusCache::Impl::Entry> cached_entry(const std::string& path, StatusCache& cache) {
  auto located = locate(path);
  if (!located) return nullptr;
  auto [entry, claimed] = cache.impl().claim(located->gitdir);
  if (claimed) {
    fill(*entry, *located, {});
  } else {
    entry->ready.get();
  }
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
  auto entry = cached_entry(path, cache);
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

PreparedRead prepare_repository_status(const std::string& path, StatusCache& cache, std::size_t split_above_entries) {
  auto located = locate(path);
  if (!located) return {};
  // Not a structured binding: the lambda below captures the entry.
  const auto claim = cache.impl().claim(located->gitdir);
  if (!claim.second) return {};
  const auto entry = claim.first;
  const detail::CountingSplit split{.parts = std::min<std::size_t>(platform::hardware_threads(), 4),
                                    .split_above = split_above_entries};
  // The entry is claimed: whatever happens below, it must be filled or given an exception,
  // or the projects waiting for it would wait forever.
  try {
    // Shared, so that the work is still here to run on this thread when no thread can start.
    auto held = std::make_shared<Located>(std::move(*located));
    auto read = [entry, held, split] {
      try {
        fill(*entry, *held, split);
      } catch (...) {
        // Passed on to the projects waiting for this repository.
      }
    };
    try {
      return PreparedRead(std::jthread(read));
    } catch (const std::system_error&) {
      read();  // no thread to spare
      return {};
    }
  } catch (...) {
    entry->done.set_exception(std::current_exception());  // the read never started
    throw;
  }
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
