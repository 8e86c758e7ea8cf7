// Branch inventory read through libgit2; nothing is fetched and no git program is run.
#include "infrastructure/git/branch_listing.hpp"

#include <algorithm>
#include <string_view>

#include <git2.h>

#include "domain/common/utf8.hpp"
#include "infrastructure/git/detail/handles.hpp"
#include "infrastructure/git/repository.hpp"
#include "platform/paths.hpp"

namespace orlesk::git {

// Answers the short branch name only when HEAD is a branch; a detached HEAD, a HEAD libgit2 cannot
// resolve (such as an unborn branch) or a name that is not valid UTF-8 gives nothing.
std::optional<std::string> head_branch(git_repository& repo) {
  git_reference* raw = nullptr;
  if (git_repository_head(&raw, &repo) != 0) return std::nullopt;
  detail::ReferencePtr head(raw);
  if (!git_reference_is_branch(head.get())) return std::nullopt;
  const char* name = git_reference_shorthand(head.get());
  if (name == nullptr || !is_valid_utf8(name)) return std::nullopt;
  return std::string(name);
}

namespace {

// Calls `visit(reference, name)` for each readable branch of `type`; erroneous steps and
// names that cannot be read are skipped.
template <class Visit>
void for_each_branch(git_repository& repo, git_branch_t type, Visit&& visit) {
  git_branch_iterator* raw_iter = nullptr;
  if (git_branch_iterator_new(&raw_iter, &repo, type) != 0) return;
  detail::BranchIteratorPtr iter(raw_iter);
  // A broken reference is skipped; an iterator that kept failing without advancing would loop
  // forever, so a long run of consecutive errors ends the walk.
  static constexpr int kMaxConsecutiveErrors = 1000;
  // Counts consecutive failures only: each successful step resets it, so scattered broken
  // references never end the walk.
  int errors = 0;
  for (;;) {
    git_reference* raw_ref = nullptr;
    git_branch_t found_type;
    const int rc = git_branch_next(&raw_ref, &found_type, iter.get());
    if (rc == GIT_ITEROVER) break;
    detail::ReferencePtr ref(raw_ref);
    if (rc != 0) {
      if (++errors > kMaxConsecutiveErrors) break;
      continue;
    }
    errors = 0;
    const char* name = nullptr;
    // For remote branches libgit2 gives the name with the remote in front, e.g. "origin/main",
    // which origin_branches relies on.
    if (git_branch_name(&name, ref.get()) != 0 || name == nullptr) continue;
    visit(*ref, std::string_view(name));
  }
}

}  // namespace

// Branches whose names are not valid UTF-8 are dropped; ahead and behind come from
// distance_to_upstream, and stable_sort orders them by byte-wise name.
std::vector<LocalBranch> local_branches(git_repository& repo) {
  std::vector<LocalBranch> branches;
  for_each_branch(repo, GIT_BRANCH_LOCAL, [&](const git_reference& ref, std::string_view name) {
    if (!is_valid_utf8(name)) return;
    auto distance = detail::distance_to_upstream(repo, ref);
    branches.push_back({std::string(name), distance.ahead, distance.behind});
  });
  std::stable_sort(branches.begin(), branches.end(),
                   [](const LocalBranch& a, const LocalBranch& b) { return a.name < b.name; });
  return branches;
}

std::vector<std::string> origin_branches(git_repository& repo) {
  static constexpr std::string_view kPrefix = "origin/";
  std::vector<std::string> names;
  for_each_branch(repo, GIT_BRANCH_REMOTE, [&](const git_reference&, std::string_view name) {
    // Only names under "origin/" count: "origin/main" gives "main", while "origin/HEAD" and names
    // of other remotes are skipped.
    if (name.size() <= 6 || !name.starts_with(kPrefix)) return;
    auto rest = name.substr(kPrefix.size());
    if (rest.empty() || rest == "HEAD") return;
    names.emplace_back(rest);
  });
  // Sorting and then removing adjacent duplicates leaves each branch name once, in byte-wise
  // order.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::optional<std::string> repository_root(git_repository& repo) {
  const char* workdir = git_repository_workdir(&repo);
  if (workdir == nullptr) return std::nullopt;
  std::string text = workdir;
  // When canonicalisation fails, libgit2's working-folder text is kept as it stands.
  if (auto canonical = platform::canonical(platform::path_from_utf8(text))) text = platform::path_text(*canonical);
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

// A path that does not open as a working repository answers an empty listing rather than an error.
BranchListing list_git_branches(const std::string& path) {
  auto repo = open_working_repository(path);
  if (!repo) return {};
  BranchListing listing;
  // Only the local branch names are kept; the ahead and behind counts are not part of the listing.
  for (auto& branch : local_branches(**repo)) listing.local.push_back(std::move(branch.name));
  listing.remote = origin_branches(**repo);
  listing.current = head_branch(**repo);
  listing.root = repository_root(**repo);
  return listing;
}

}  // namespace orlesk::git
