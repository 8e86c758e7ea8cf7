// Planning a branch switch for one repository: what switching it to a named branch would do,
// optionally after refreshing origin's branches with a fetch.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace orlesk::git {

enum class BlockReason {
  kNoRepository,
  kUncommittedChanges,
  kMergeInProgress,
  kRebaseInProgress,
  kCherryPickInProgress,
  kOtherOperation,
  kInvalidName,
};

namespace plan {
struct AlreadyOn {
  bool fast_forward = false;  // no commits of its own, upstream has new ones
  bool diverged = false;      // both sides have commits of their own
};
struct CheckoutLocal {
  bool fast_forward = false;
  bool diverged = false;
};
struct TrackRemote {};
struct NeedsBase {};
struct Blocked {
  BlockReason reason;
};
}  // namespace plan

using SwitchPlan = std::variant<plan::AlreadyOn, plan::CheckoutLocal, plan::TrackRemote, plan::NeedsBase, plan::Blocked>;

struct SwitchPreview {
  SwitchPlan plan;
  std::optional<std::string> fetch_error;     // the fetch's failure text, when one was asked for and failed
  std::optional<std::string> current_branch;  // after the fetch; nothing when detached or not examined
  std::optional<std::string> repo_root;       // canonical working directory; nothing when not examined
};

// Decides the plan for switching the repository that contains `path` to `branch`; with
// `fetch`, first runs git fetch --prune origin (a failure lands in fetch_error and planning
// goes on). Never fails: every repository condition is a blocked plan. Blocks (libgit2 reads
// and possibly the git program): call it from a worker thread.
SwitchPreview plan_repository(const std::string& path, const std::string& branch, bool fetch);

}  // namespace orlesk::git
