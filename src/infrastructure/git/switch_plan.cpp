// plan_repository: the order of decisions of a branch-switch plan.
#include "infrastructure/git/switch_plan.hpp"

#include <algorithm>

#include "domain/git_rules/branch_name.hpp"
#include "infrastructure/git/branch_listing.hpp"
#include "infrastructure/git/detail/dirty_check.hpp"
#include "infrastructure/git/repository.hpp"
#include "infrastructure/git/run_git.hpp"

namespace orlesk::git {

namespace {

// The repository state as a block reason; nothing when no operation is in progress.
std::optional<BlockReason> operation_in_progress(git_repository& repo) {
  // The libgit2 repository state is mapped onto the reasons a switch is refused.
  switch (git_repository_state(&repo)) {
    case GIT_REPOSITORY_STATE_NONE:
      return std::nullopt;
    case GIT_REPOSITORY_STATE_MERGE:
      return BlockReason::kMergeInProgress;
    case GIT_REPOSITORY_STATE_REBASE:
    case GIT_REPOSITORY_STATE_REBASE_INTERACTIVE:
    case GIT_REPOSITORY_STATE_REBASE_MERGE:
      return BlockReason::kRebaseInProgress;
    case GIT_REPOSITORY_STATE_CHERRYPICK:
    case GIT_REPOSITORY_STATE_CHERRYPICK_SEQUENCE:
      return BlockReason::kCherryPickInProgress;
    default:  // revert, revert sequence, bisect, mailbox application
      return BlockReason::kOtherOperation;
  }
}

}  // namespace

SwitchPreview plan_repository(const std::string& path, const std::string& branch, bool fetch) {
  // The preview starts as blocked by kInvalidName, so the first early return needs no assignment.
  SwitchPreview preview{plan::Blocked{BlockReason::kInvalidName}};
  if (!git_rules::is_valid_branch_name(branch)) return preview;

  auto repo = open_working_repository(path);
  if (!repo) {
    preview.plan = plan::Blocked{BlockReason::kNoRepository};
    return preview;
  }
  // repo_root is read before any fetch and from the first handle.
  preview.repo_root = repository_root(**repo);

  if (fetch) {
    // The fetch runs in the working directory, which open_working_repository guarantees exists.
    auto fetched = run_git(*working_directory(**repo), {"fetch", "--prune", "origin"});
    // A failed fetch is only recorded, and planning continues with the references already on disk.
    if (!fetched) preview.fetch_error = fetched.error().message;
  }
  // A fresh handle sees the references the fetch wrote.
  if (auto again = open_working_repository(path)) repo = std::move(again);
  git_repository& r = **repo;

  const auto operation = operation_in_progress(r);
  // Passing nothing checks the whole working tree, not just the project's folder.
  const bool dirty = detail::is_dirty(r, std::nullopt);
  preview.current_branch = head_branch(r);
  const auto inventory = local_branches(r);
  const auto origin = origin_branches(r);

  const auto local = std::find_if(inventory.begin(), inventory.end(),
                                  [&](const LocalBranch& b) { return b.name == branch; });
  // ahead 0 and behind 3 give fast_forward. ahead 2 and behind 3 give diverged. ahead 2 and behind
  // 0 give neither. A branch with no local entry gives neither.
  const bool fast_forward = local != inventory.end() && local->ahead == 0 && local->behind > 0;
  const bool diverged = local != inventory.end() && local->ahead > 0 && local->behind > 0;

  // The order is the precedence. An operation in progress beats a dirty tree, and both block even
  // when HEAD is already on the branch. Only then are the local and origin branches consulted.
  if (operation) {
    preview.plan = plan::Blocked{*operation};
  } else if (dirty) {
    preview.plan = plan::Blocked{BlockReason::kUncommittedChanges};
  } else if (preview.current_branch == branch) {
    preview.plan = plan::AlreadyOn{fast_forward, diverged};
  } else if (local != inventory.end()) {
    preview.plan = plan::CheckoutLocal{fast_forward, diverged};
  } else if (std::binary_search(origin.begin(), origin.end(), branch)) {
    preview.plan = plan::TrackRemote{};
  } else {
    // The branch exists neither locally nor on origin, so switch_branch will need a base to create
    // it from.
    preview.plan = plan::NeedsBase{};
  }
  return preview;
}

}  // namespace orlesk::git
