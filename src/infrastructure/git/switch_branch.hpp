// Carrying out a branch switch for one repository with the git program, and its outcome.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "infrastructure/git/switch_plan.hpp"

namespace orlesk::git {

namespace outcome {
struct Updated {
  std::string branch;
  bool checked_out = false;
  bool fast_forwarded = false;
};
struct UpToDate {
  std::string branch;
};
struct Diverged {
  std::string branch;
  bool checked_out = false;
};
struct Created {
  std::string branch;
  bool tracked = false;  // tracks origin's branch of the same name
};
struct Skipped {
  BlockReason reason;
};
struct Failed {
  std::string message;
};
}  // namespace outcome

using SwitchOutcome = std::variant<outcome::Updated, outcome::UpToDate, outcome::Diverged, outcome::Created,
                                   outcome::Skipped, outcome::Failed>;

// Plans again without fetching, then runs the checkout, branch creation or fast-forward the
// plan calls for (at most two git processes, one after the other). `base` is used only when
// the branch exists neither locally nor on origin. Never fails: git problems are a Failed
// outcome, a blocked plan is Skipped and starts no git process. Nothing is rolled back.
// Blocks: call it from a worker thread.
SwitchOutcome switch_branch(const std::string& path, const std::string& branch,
                            const std::optional<std::string>& base);

}  // namespace orlesk::git
