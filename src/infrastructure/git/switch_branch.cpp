// switch_branch: from a plan to the git commands that carry it out.
#include "infrastructure/git/switch_branch.hpp"

#include <algorithm>

#include "domain/git_rules/branch_name.hpp"
#include "infrastructure/git/branch_listing.hpp"
#include "infrastructure/git/repository.hpp"
#include "infrastructure/git/run_git.hpp"

namespace orlesk::git {

namespace {

// This one message is shared by both places where the repository cannot be opened as a working
// repository.
constexpr const char* kNotARepository = "This folder is not a git repository";

// An existing branch that HEAD is now on: fast-forward it when it is only behind.
SwitchOutcome settle(const std::string& workdir, const std::string& branch, bool checked_out, bool fast_forward,
                     bool diverged) {
  // Diverged is checked before fast_forward, so no merge is attempted. plan_repository never sets
  // both, because one needs ahead == 0 and the other ahead > 0.
  if (diverged) return outcome::Diverged{branch, checked_out};
  if (fast_forward) {
    // "@{u}" is the upstream of the branch just reached, and --ff-only makes git refuse anything
    // but a fast-forward. A refusal becomes Failed, and a checkout already done stays done.
    auto merged = run_git(workdir, {"merge", "--ff-only", "@{u}"});
    if (!merged) return outcome::Failed{merged.error().message};
    return outcome::Updated{branch, checked_out, true};
  }
  // The branch was checked out but had nothing to fast-forward. When it was not checked out
  // either, nothing changed at all.
  if (checked_out) return outcome::Updated{branch, true, false};
  return outcome::UpToDate{branch};
}

SwitchOutcome create_from_base(const std::string& path, const std::string& workdir, const std::string& branch,
                               const std::optional<std::string>& base) {
  // The base name is checked before any repository is opened, so a missing or invalid base fails
  // without touching the repository.
  if (!base || !git_rules::is_valid_branch_name(*base)) return outcome::Failed{"Choose a base branch"};
  std::vector<std::string> origin;
  {
    // The handle lives only in this block, so it is freed before the git process starts.
    auto repo = open_working_repository(path);
    if (!repo) return outcome::Failed{kNotARepository};
    origin = origin_branches(**repo);
  }
  // binary_search needs the origin list sorted. With base "main" absent, the message is
  // "origin/main does not exist".
  if (!std::binary_search(origin.begin(), origin.end(), *base)) {
    return outcome::Failed{"origin/" + *base + " does not exist"};
  }
  // --no-track keeps origin/<base> from becoming the new branch's upstream, which is why Created
  // reports tracked as false.
  auto created = run_git(workdir, {"checkout", "-b", branch, "--no-track", "origin/" + *base});
  if (!created) return outcome::Failed{created.error().message};
  return outcome::Created{branch, false};
}

}  // namespace

SwitchOutcome switch_branch(const std::string& path, const std::string& branch,
                            const std::optional<std::string>& base) {
  // Planning runs again without fetching, so the decision rests on the repository as it is now.
  const SwitchPreview preview = plan_repository(path, branch, /*fetch=*/false);
  const auto* blocked = std::get_if<plan::Blocked>(&preview.plan);

  std::string workdir;
  {
    auto repo = open_working_repository(path);
    if (!repo) {
      // A blocked plan, including kNoRepository or kInvalidName, is Skipped even when the
      // repository cannot be opened. Failed is given only when the plan was not blocked.
      if (blocked) return outcome::Skipped{blocked->reason};
      return outcome::Failed{kNotARepository};
    }
    // open_working_repository keeps only repositories that have a working directory, so this
    // optional holds a value.
    workdir = *working_directory(**repo);
  }

  if (blocked) return outcome::Skipped{blocked->reason};
  if (const auto* p = std::get_if<plan::AlreadyOn>(&preview.plan)) {
    // HEAD is already on the branch, so nothing was checked out.
    return settle(workdir, branch, false, p->fast_forward, p->diverged);
  }
  if (const auto* p = std::get_if<plan::CheckoutLocal>(&preview.plan)) {
    auto checked_out = run_git(workdir, {"checkout", branch});
    if (!checked_out) return outcome::Failed{checked_out.error().message};
    return settle(workdir, branch, true, p->fast_forward, p->diverged);
  }
  if (std::holds_alternative<plan::TrackRemote>(preview.plan)) {
    // The new local branch takes origin's branch of the same name as its upstream.
    auto created = run_git(workdir, {"checkout", "-b", branch, "--track", "origin/" + branch});
    if (!created) return outcome::Failed{created.error().message};
    return outcome::Created{branch, true};
  }
  // Every other plan has been handled, so the remaining case is NeedsBase.
  return create_from_base(path, workdir, branch, base);
}

}  // namespace orlesk::git
