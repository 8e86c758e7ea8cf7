// Status list walk and project filtering of the dirty check.
#include "infrastructure/git/detail/dirty_check.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include <git2/sys/repository.h>

#include "domain/common/utf8.hpp"
#include "infrastructure/git/detail/handles.hpp"
#include "infrastructure/git/detail/reader_threads.hpp"
#include "platform/parallel_for.hpp"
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

// Builds the status list (over the literal top-level `names` and all below them, or the whole
// tree when there are none) and calls `visit` with each counting entry's path until it returns
// true. With `refresh` false the list is built from the index the repository already holds.
bool walk_list(git_repository& repo, const std::vector<std::string>* names, bool refresh,
               const std::function<bool(std::string_view)>& visit) {
  git_status_options options;
  if (git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION) != 0) return false;
  options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED;
  if (!refresh) options.flags |= GIT_STATUS_OPT_NO_REFRESH;
  std::vector<char*> specs;
  if (names != nullptr) {
    for (const auto& name : *names) specs.push_back(const_cast<char*>(name.c_str()));
    // Literal paths: libgit2 then hands them to its iterators, which skip every folder outside
    // them instead of walking it and filtering afterwards.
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
    if (visit(path)) break;
  }
  return true;
}

using Names = std::vector<std::string>;

// What a top-level name is in one place: a file (or link), a folder, or a gitlink (a nested
// repository's commit, which the working tree holds as a folder that is never walked).
enum class Kind { kFile, kFolder, kGitlink };

struct TopName {
  std::string name;
  Kind kind = Kind::kFile;
  std::size_t weight = 1;  // index entries at or below the name, at least 1
  bool tracked = true;     // from the index or the last commit, not the folder
};

// The top-level names that the index cannot give: the last commit's (a file staged for
// deletion is in neither the index nor the folder) and the folder's own (untracked files).
// Nothing when one cannot be read.
std::optional<std::vector<TopName>> names_beside_the_index(git_repository& repo) {
  std::vector<TopName> names;
  git_object* raw_tree = nullptr;
  if (git_revparse_single(&raw_tree, &repo, "HEAD^{tree}") == 0) {  // an unborn branch has no tree
    ObjectPtr tree(raw_tree);
    auto* head_tree = reinterpret_cast<git_tree*>(tree.get());
    for (std::size_t i = 0, n = git_tree_entrycount(head_tree); i < n; ++i) {
      const git_tree_entry* entry = git_tree_entry_byindex(head_tree, i);
      const char* name = git_tree_entry_name(entry);
      if (name == nullptr) return std::nullopt;
      const git_object_t type = git_tree_entry_type(entry);
      names.push_back({name, type == GIT_OBJECT_TREE     ? Kind::kFolder
                             : type == GIT_OBJECT_COMMIT ? Kind::kGitlink
                                                         : Kind::kFile});
    }
  }
  std::error_code ec;
  std::filesystem::directory_iterator it(platform::path_from_utf8(git_repository_workdir(&repo)), ec);
  for (std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
    TopName named;
    try {
      named.name = platform::path_text(it->path().filename());
    } catch (const std::exception&) {
      return std::nullopt;  // a name libgit2 would see but this list cannot hold
    }
    std::error_code type_ec;
    // As libgit2 sees it: a link to a folder is a file.
    const auto type = it->symlink_status(type_ec).type();
    if (type_ec) return std::nullopt;
    named.kind = type == std::filesystem::file_type::directory ? Kind::kFolder : Kind::kFile;
    named.tracked = false;
    if (named.name != ".git") names.push_back(std::move(named));
  }
  if (ec) return std::nullopt;
  return names;
}

// The literal path that selects everything at and below a top-level name, in its weight:
// "name/" for a folder (libgit2's folder walk descends only into folders named with the
// slash), "name" for a file or a gitlink. Nothing when the places disagree in a way one path
// cannot select in every walk (a file in one, a folder in another): the tree is then read whole.
using WeightedPaths = std::vector<std::pair<std::string, std::size_t>>;
std::optional<WeightedPaths> top_level_paths(git_index& index, const std::vector<TopName>& beside) {
  std::vector<TopName> names;
  // The index is sorted by path, so the entries below one name are adjacent.
  for (std::size_t i = 0, count = git_index_entrycount(&index); i < count; ++i) {
    const git_index_entry* entry = git_index_get_byindex(&index, i);
    if (entry == nullptr || entry->path == nullptr) return std::nullopt;
    const std::string_view path(entry->path);
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    const Kind kind = slash != std::string_view::npos      ? Kind::kFolder
                      : entry->mode == GIT_FILEMODE_COMMIT ? Kind::kGitlink
                                                           : Kind::kFile;
    if (!names.empty() && names.back().name == name) {
      if (names.back().kind != kind) return std::nullopt;
      ++names.back().weight;
    } else {
      names.push_back({std::string(name), kind, 1});
    }
  }
  names.insert(names.end(), beside.begin(), beside.end());
  std::stable_sort(names.begin(), names.end(), [](const TopName& x, const TopName& y) { return x.name < y.name; });

  WeightedPaths paths;
  for (std::size_t i = 0; i < names.size();) {
    std::size_t j = i;
    bool file = false, tracked_folder = false, folder = false, gitlink = false;
    std::size_t weight = 1;
    for (; j < names.size() && names[j].name == names[i].name; ++j) {
      file = file || names[j].kind == Kind::kFile;
      folder = folder || names[j].kind == Kind::kFolder;
      tracked_folder = tracked_folder || (names[j].kind == Kind::kFolder && names[j].tracked);
      gitlink = gitlink || names[j].kind == Kind::kGitlink;
      weight = std::max(weight, names[j].weight);
    }
    // A gitlink's folder in the working tree is the gitlink itself; any other mix is a change
    // of type that one path cannot select.
    if ((file && folder) || (gitlink && (file || tracked_folder))) return std::nullopt;
    paths.emplace_back(folder && !gitlink ? names[i].name + "/" : names[i].name, weight);
    i = j;
  }
  return paths;
}

// The names cut into at most `parts` runs of about equal weight, none empty.
std::vector<Names> cut_into_parts(const WeightedPaths& names, std::size_t parts) {
  std::size_t total = 0;
  for (const auto& named : names) total += named.second;
  std::vector<Names> cut(1);
  std::size_t filled = 0;
  for (const auto& [name, weight] : names) {
    if (!cut.back().empty() && cut.size() < parts && filled >= total * cut.size() / parts) cut.emplace_back();
    cut.back().push_back(name);
    filled += weight;
  }
  return cut;
}

bool ignores_case(git_repository& repo) {
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, &repo) != 0) return true;  // unknown: read it whole
  ConfigPtr config(raw);
  int value = 0;
  return git_config_get_bool(&value, config.get(), "core.ignorecase") == 0 && value != 0;
}

// The index file's size: a cheap guess at its number of entries before anything loads it.
std::uintmax_t index_file_size(git_repository& repo) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(
      platform::path_from_utf8(std::string(git_repository_path(&repo)) + "index"), ec);
  return ec ? 0 : size;
}

// True for the libgit2 series whose status read of a loaded index was checked to only read
// it (see entries_in_parts); any other runs each piece on an index of its own.
bool index_reads_are_shareable() {
  int major = 0, minor = 0, revision = 0;
  git_libgit2_version(&major, &minor, &revision);
  return major == 1 && minor == 5;
}

// The counting entries read in pieces; nothing when the repository is not one to split or a
// piece fails (the caller then reads it whole).
//
// The index is loaded once, here, and every piece reads it: loading it again per piece cost
// more CPU than the pieces saved. A libgit2 object is not meant to be used from two threads;
// this one is only read. In libgit2 1.5 a status list built with NO_REFRESH from a loaded,
// case-sensitive index reads it only (sorted-vector copies for its iterators, look-ups by
// path, reference counts kept atomically); what writes to it (a refresh, a case change,
// setting or dropping its owner) happens here on this thread alone, before the pieces start
// or after all have ended. A case-insensitive index (the pieces would overlap) or another
// libgit2 series gives each piece its own index instead, loaded from the same file and checked
// by its checksum.
std::optional<CountingEntries> entries_in_parts(git_repository& repo, CountingSplit split) {
  if (split.parts < 2 || git_repository_is_bare(&repo) || git_repository_workdir(&repo) == nullptr) {
    return std::nullopt;
  }
  // About 64 bytes an entry, at the least.
  if (index_file_size(repo) < split.split_above * 64 || ignores_case(repo)) return std::nullopt;
  const auto beside = names_beside_the_index(repo);
  if (!beside) return std::nullopt;

  git_index* raw_index = nullptr;
  if (git_repository_index(&raw_index, &repo) != 0) return std::nullopt;
  IndexPtr index(raw_index);
  if (git_index_read(index.get(), /*force=*/0) != 0 ||
      (git_index_caps(index.get()) & GIT_INDEX_CAPABILITY_IGNORE_CASE) != 0) {
    return std::nullopt;
  }
  const git_oid checksum = *git_index_checksum(index.get());
  const auto names = top_level_paths(*index, *beside);
  if (!names) return std::nullopt;
  const std::vector<Names> cut = cut_into_parts(*names, split.parts);
  const std::size_t parts = cut.size();
  if (parts < 2) return std::nullopt;
  const bool share = split.share_index && index_reads_are_shareable();

  // The first piece reads through the caller's handle, every other through one of its own,
  // opened on the same git folder and checked to have the same working directory. All are
  // opened and freed on this thread.
  const std::string gitdir = git_repository_path(&repo);
  const std::string workdir = git_repository_workdir(&repo);
  std::vector<RepositoryPtr> own(parts);
  std::vector<git_repository*> handles(parts, &repo);
  for (std::size_t i = 1; i < parts; ++i) {
    git_repository* raw = nullptr;
    if (git_repository_open_ext(&raw, gitdir.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) {
      return std::nullopt;
    }
    own[i].reset(raw);
    const char* own_workdir = git_repository_workdir(raw);
    if (own_workdir == nullptr || workdir != own_workdir) return std::nullopt;
    freeze_config(*raw);
    if (share && git_repository_set_index(raw, index.get()) != 0) return std::nullopt;
    handles[i] = raw;
  }

  std::vector<std::vector<std::string>> found(parts);
  std::vector<char> listed(parts, 0);
  platform::parallel_for(
      parts,
      [&](std::size_t i) {
        if (!share && i > 0) {  // its own index, from the same file
          git_index* raw_own = nullptr;
          if (git_repository_index(&raw_own, handles[i]) != 0) return;
          IndexPtr own_index(raw_own);
          if ((git_index_caps(own_index.get()) & GIT_INDEX_CAPABILITY_IGNORE_CASE) != 0 ||
              git_oid_cmp(git_index_checksum(own_index.get()), &checksum) != 0) {
            return;
          }
        }
        listed[i] = walk_list(*handles[i], &cut[i], /*refresh=*/false, [&](std::string_view path) {
          found[i].emplace_back(path);
          return false;
        });
      },
      {.max_threads = parts, .shared = &reader_threads()});
  own.clear();

  CountingEntries all{.pieces = parts};
  for (std::size_t i = 0; i < parts; ++i) {
    if (!listed[i]) return std::nullopt;
    std::move(found[i].begin(), found[i].end(), std::back_inserter(all.paths));
  }
  std::sort(all.paths.begin(), all.paths.end());
  return all;
}

}  // namespace

bool walk_counting_entries(git_repository& repo, const std::function<bool(std::string_view)>& visit) {
  return walk_list(repo, nullptr, /*refresh=*/true, visit);
}

std::optional<CountingEntries> counting_entries(git_repository& repo, CountingSplit split) {
  if (auto entries = entries_in_parts(repo, split)) return entries;
  CountingEntries all;
  if (!walk_list(repo, nullptr, /*refresh=*/true, [&](std::string_view path) {
        all.paths.emplace_back(path);
        return false;
      })) {
    return std::nullopt;
  }
  std::sort(all.paths.begin(), all.paths.end());
  return all;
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
