// The dirty check: which status entries count as changes, and whether one lies at or below a
// project's folder.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <git2.h>

namespace orlesk::git::detail {

// Builds the whole repository's status list (index and working tree, untracked files listed,
// untracked folders not recursed into, ignored files left out, no rename detection) and calls
// `visit` with the path of each counting entry, in index order, until it returns true. The
// working-tree side of an entry marked skip-worktree (a sparse checkout) is not a change.
// Returns false when the list cannot be built (for example in a bare repository).
bool walk_counting_entries(git_repository& repo, const std::function<bool(std::string_view)>& visit);

// The paths of all counting entries of the list above, sorted (bytewise). With `parts` above 1
// and an index of at least `split_above` entries, the working tree is read in up to `parts`
// pieces at once, each over its own run of top-level names on its own handle of the
// repository (the walk is one lstat per file; each piece skips the folders of the others),
// on threads of the shared git reader budget, reading one loaded index where that is safe.
// A repository whose index ignores case, or whose top-level names cannot all be read, or that
// has a name that is a file in one place and a folder in another, is read in one piece.
// Nothing when the list cannot be built.
struct CountingSplit {
  std::size_t parts = 1;
  std::size_t split_above = 4096;
  bool share_index = true;  // false: every piece loads the index for itself
};
struct CountingEntries {
  std::vector<std::string> paths;
  std::size_t pieces = 1;  // how many pieces the working tree was read in
};
std::optional<CountingEntries> counting_entries(git_repository& repo, CountingSplit split = {});

// True when a counting entry at `entry` lies in the project: always without a relative path;
// otherwise when it equals `relative` or lies below it ("app2/x" is not below "app").
bool entry_in_project(std::string_view entry, const std::optional<std::string>& relative);

// The dirty check without sharing: true when a counting entry lies in the project.
bool is_dirty(git_repository& repo, const std::optional<std::string>& relative);

// The project's folder relative to the working directory, "/"-separated, after resolving both
// to canonical form. Nothing when either cannot be resolved, the project is not inside the
// working directory, or it is the working directory itself: the whole repository then counts.
std::optional<std::string> relative_project_path(const std::string& project, const std::string& workdir);

}  // namespace orlesk::git::detail
