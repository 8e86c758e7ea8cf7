// Status list walk and project filtering of the dirty check.
#include "infrastructure/git/detail/dirty_check.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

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

// Appends the counting entries of the status list over `names` (literal top-level names,
// each matching itself and all below it; nullptr: the whole tree) to `out`.
bool collect_counting_entries(git_repository& repo, const std::vector<std::string>* names,
                              std::vector<std::string>& out) {
  git_status_options options;
  if (git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION) != 0) return false;
  options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED;
  std::vector<char*> specs;
  if (names != nullptr) {
    for (const auto& name : *names) specs.push_back(const_cast<char*>(name.c_str()));
    options.flags |= GIT_STATUS_OPT_DISABLE_PATHSPEC_MATCH;
    options.pathspec = {specs.data(), specs.size()};
  }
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
    out.emplace_back(path);
  }
  return true;
}

// The top-level names of the working tree, each with how many index entries lie at or below
// it, sorted: the index's (sorted by path, so each name's entries are adjacent), the last
// commit's (a name staged for deletion is in neither the index nor the folder) and the
// folder's own (the others weigh 1). Nothing when the index has too few entries to split.
std::vector<std::pair<std::string, std::size_t>> top_level_names(git_repository& repo, std::size_t above_entries) {
  std::vector<std::pair<std::string, std::size_t>> names;
  git_index* raw_index = nullptr;
  if (git_repository_index(&raw_index, &repo) != 0) return names;
  IndexPtr index(raw_index);
  const std::size_t count = git_index_entrycount(index.get());
  if (count <= above_entries) return names;
  for (std::size_t i = 0; i < count; ++i) {
    const git_index_entry* entry = git_index_get_byindex(index.get(), i);
    if (entry == nullptr || entry->path == nullptr) continue;
    const char* slash = std::strchr(entry->path, '/');
    std::string_view name(entry->path, slash != nullptr ? static_cast<std::size_t>(slash - entry->path)
                                                        : std::strlen(entry->path));
    if (!names.empty() && names.back().first == name) {
      ++names.back().second;
    } else {
      names.emplace_back(std::string(name), 1);
    }
  }
  git_object* raw_tree = nullptr;
  if (git_revparse_single(&raw_tree, &repo, "HEAD^{tree}") == 0) {
    ObjectPtr tree(raw_tree);
    auto* head_tree = reinterpret_cast<git_tree*>(tree.get());
    for (std::size_t i = 0, n = git_tree_entrycount(head_tree); i < n; ++i) {
      names.emplace_back(git_tree_entry_name(git_tree_entry_byindex(head_tree, i)), 1);
    }
  }
  std::error_code ec;
  for (std::filesystem::directory_iterator it(platform::path_from_utf8(git_repository_workdir(&repo)), ec), end;
       !ec && it != end; it.increment(ec)) {
    std::string name;
    try {
      name = platform::path_text(it->path().filename());
    } catch (const std::exception&) {
      continue;  // a name without a UTF-8 form is never a change we count
    }
    if (name != ".git") names.emplace_back(std::move(name), 1);
  }
  std::sort(names.begin(), names.end());
  // Keep each name once, with the index's weight when it has one.
  std::vector<std::pair<std::string, std::size_t>> unique;
  for (auto& named : names) {
    if (!unique.empty() && unique.back().first == named.first) {
      unique.back().second = std::max(unique.back().second, named.second);
    } else {
      unique.push_back(std::move(named));
    }
  }
  return unique;
}

// The names cut into at most `parts` runs of about equal weight.
std::vector<std::vector<std::string>> cut_into_parts(const std::vector<std::pair<std::string, std::size_t>>& names,
                                                     std::size_t parts) {
  std::size_t total = 0;
  for (const auto& named : names) total += named.second;
  std::vector<std::vector<std::string>> cut(1);
  std::size_t filled = 0;
  for (const auto& [name, weight] : names) {
    if (filled >= total * cut.size() / parts && !cut.back().empty() && cut.size() < parts) cut.emplace_back();
    cut.back().push_back(name);
    filled += weight;
  }
  return cut;
}

// The counting entries of a big working tree, read in parts at once; nothing when the tree is
// small, has no working directory, or a part cannot have its own handle on the repository.
std::optional<std::vector<std::string>> collect_in_parts(git_repository& repo, StatusSplit split) {
  if (split.parts < 2 || git_repository_is_bare(&repo) || git_repository_workdir(&repo) == nullptr) return std::nullopt;
  auto names = top_level_names(repo, split.above_entries);
  if (names.size() < 2) return std::nullopt;
  const auto parts = cut_into_parts(names, split.parts);

  // Every other part reads through a handle of its own (a handle is not shared between
  // threads), opened on the same working directory and checked to be the same repository.
  std::vector<RepositoryPtr> handles;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    git_repository* raw = nullptr;
    if (git_repository_open_ext(&raw, git_repository_workdir(&repo), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) {
      return std::nullopt;
    }
    RepositoryPtr handle(raw);
    if (std::strcmp(git_repository_path(handle.get()), git_repository_path(&repo)) != 0) return std::nullopt;
    handles.push_back(std::move(handle));
  }
  std::vector<std::vector<std::string>> found(parts.size());
  std::vector<std::future<bool>> others;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    others.push_back(std::async(std::launch::async, [&, i] {
      return collect_counting_entries(*handles[i - 1], &parts[i], found[i]);
    }));
  }
  bool listed = collect_counting_entries(repo, &parts[0], found[0]);
  for (auto& other : others) listed = other.get() && listed;
  if (!listed) return std::nullopt;
  std::vector<std::string> all;
  for (auto& part : found) std::move(part.begin(), part.end(), std::back_inserter(all));
  return all;
}

}  // namespace

StatusSplit default_status_split() {
  return {.above_entries = 4096, .parts = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4)};
}

bool walk_counting_entries(git_repository& repo, const std::function<bool(std::string_view)>& visit,
                           StatusSplit split) {
  std::optional<std::vector<std::string>> entries;
  try {
    entries = collect_in_parts(repo, split);
  } catch (const std::system_error&) {
    // No thread to spare: the walk below reads the whole tree on this one.
  }
  if (!entries) {
    entries.emplace();
    if (!collect_counting_entries(repo, nullptr, *entries)) return false;
  }
  for (const auto& path : *entries) {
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
