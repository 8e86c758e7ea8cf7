// Status list walk and project filtering of the dirty check.
#include "infrastructure/git/detail/dirty_check.hpp"

#include <algorithm>

#include "domain/common/utf8.hpp"
#include "infrastructure/git/detail/handles.hpp"
#include "platform/paths.hpp"

namespace orlesk::git::detail {

namespace {

constexpr unsigned kCountingFlags = GIT_STATUS_INDEX_NEW | GIT_STATUS_INDEX_MODIFIED | GIT_STATUS_INDEX_DELETED |
                                    GIT_STATUS_INDEX_RENAMED | GIT_STATUS_INDEX_TYPECHANGE | GIT_STATUS_WT_NEW |
                                    GIT_STATUS_WT_MODIFIED | GIT_STATUS_WT_DELETED | GIT_STATUS_WT_TYPECHANGE |
                                    GIT_STATUS_WT_RENAMED | GIT_STATUS_CONFLICTED;

// The working-tree side of an entry: what git leaves out for an index entry marked
// skip-worktree (every file outside a sparse checkout is one).
constexpr unsigned kWorktreeFlags = GIT_STATUS_WT_MODIFIED | GIT_STATUS_WT_DELETED | GIT_STATUS_WT_TYPECHANGE |
                                    GIT_STATUS_WT_RENAMED | GIT_STATUS_WT_UNREADABLE;

const char* entry_path(const git_status_entry& entry) {
  if (entry.head_to_index != nullptr) return entry.head_to_index->old_file.path;
  if (entry.index_to_workdir != nullptr) return entry.index_to_workdir->old_file.path;
  return nullptr;
}

// libgit2 1.5 does not read skip-worktree: a file that a sparse checkout left out of the
// working tree comes back as deleted there. Git's own status shows such entries as unchanged.
bool skips_worktree(git_index* index, const git_status_entry& entry) {
  if (index == nullptr || entry.index_to_workdir == nullptr) return false;
  const git_index_entry* indexed = git_index_get_bypath(index, entry.index_to_workdir->old_file.path, 0);
  return indexed != nullptr && (indexed->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE) != 0;
}

}  // namespace

bool walk_counting_entries(git_repository& repo, const std::function<bool(std::string_view)>& visit) {
  git_status_options options;
  if (git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION) != 0) return false;
  options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED;
  git_status_list* raw = nullptr;
  if (git_status_list_new(&raw, &repo, &options) != 0) return false;
  StatusListPtr list(raw);
  // The index the list was built from (the repository keeps one, refreshed by the list).
  git_index* raw_index = nullptr;
  IndexPtr index(git_repository_index(&raw_index, &repo) == 0 ? raw_index : nullptr);

  const std::size_t count = git_status_list_entrycount(list.get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_status_entry* entry = git_status_byindex(list.get(), i);
    if (entry == nullptr) break;
    unsigned status = static_cast<unsigned>(entry->status);
    if ((status & kWorktreeFlags) != 0 && skips_worktree(index.get(), *entry)) status &= ~kWorktreeFlags;
    if ((status & kCountingFlags) == 0 || (status & GIT_STATUS_IGNORED) != 0) continue;
    const char* path = entry_path(*entry);
    if (path == nullptr || !is_valid_utf8(path)) continue;
    if (visit(path)) break;
  }
  return true;
}

bool entry_in_project(std::string_view entry, const std::optional<std::string>& relative) {
  if (!relative) return true;
  const std::string_view r = *relative;
  if (entry == r) return true;
  return entry.size() > r.size() && entry.starts_with(r) && entry[r.size()] == '/';
}

bool is_dirty(git_repository& repo, const std::optional<std::string>& relative) {
  bool dirty = false;
  walk_counting_entries(repo, [&](std::string_view entry) {
    dirty = entry_in_project(entry, relative);
    return dirty;
  });
  return dirty;
}

std::optional<std::string> relative_project_path(const std::string& project, const std::string& workdir) {
  auto project_path = platform::canonical(platform::path_from_utf8(project));
  auto workdir_path = platform::canonical(platform::path_from_utf8(workdir));
  if (!project_path || !workdir_path) return std::nullopt;

  auto p = project_path->begin();
  for (auto w = workdir_path->begin(); w != workdir_path->end(); ++w) {
    if (w->empty() && std::next(w) == workdir_path->end()) break;  // trailing separator
    if (p == project_path->end() || *p != *w) return std::nullopt;
    ++p;
  }
  std::string relative;
  for (; p != project_path->end(); ++p) {
    if (p->empty()) continue;
    if (!relative.empty()) relative += '/';
    relative += platform::path_text(*p);
  }
  if (relative.empty()) return std::nullopt;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return relative;
}

}  // namespace orlesk::git::detail
