// The branches of the repository that contains a folder: local branches with their distance
// to upstream, origin's branches, the current branch and the canonical repository root.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// libgit2's repository, declared as git2.h does; only the .cpp needs the library's header.
struct git_repository;

namespace orlesk::git {

struct LocalBranch {
  std::string name;
  std::uint32_t ahead = 0;   // 0 without upstream
  std::uint32_t behind = 0;  // 0 without upstream
};

struct BranchListing {
  std::vector<std::string> local;
  std::vector<std::string> remote;
  std::optional<std::string> current;
  std::optional<std::string> root;
};

// The building blocks below borrow an open repository (see open_repository) and never fail:
// unreadable branches are left out, missing upstreams count as zero.

// HEAD's short branch name; nothing when HEAD is detached, unresolvable (no commits yet) or
// its name is not valid UTF-8.
std::optional<std::string> head_branch(git_repository& repo);

// Every local branch, sorted by name as bytes.
std::vector<LocalBranch> local_branches(git_repository& repo);

// The branches of the remote "origin" without the "origin/" prefix: sorted as bytes, no
// duplicates, never HEAD.
std::vector<std::string> origin_branches(git_repository& repo);

// The working directory in canonical form (the libgit2 text when it cannot be resolved);
// nothing without a working directory or when the text is not valid UTF-8.
std::optional<std::string> repository_root(git_repository& repo);

// Never fails: a folder outside any repository, or in a bare one, gives the empty listing.
BranchListing list_git_branches(const std::string& path);

}  // namespace orlesk::git
