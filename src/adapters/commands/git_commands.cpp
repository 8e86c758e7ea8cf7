// read_project_git, read_projects_git, list_git_branches, plan_branch_switch, switch_branch, and
// the JSON form of their results.
#include <string>
#include <variant>
#include <vector>

#include "adapters/commands/families.hpp"
#include "adapters/commands/results.hpp"
#include "infrastructure/git/branch_listing.hpp"
#include "infrastructure/git/repository_status.hpp"
#include "infrastructure/git/switch_branch.hpp"
#include "infrastructure/git/switch_plan.hpp"

namespace orlesk::commands {
namespace {

// Each enumerator maps to its snake_case wire name; the return after the switch covers a value
// outside the listed enumerators, which is reported as "other_operation".
const char* block_reason_name(git::BlockReason reason) {
  switch (reason) {
    case git::BlockReason::kNoRepository: return "no_repository";
    case git::BlockReason::kUncommittedChanges: return "uncommitted_changes";
    case git::BlockReason::kMergeInProgress: return "merge_in_progress";
    case git::BlockReason::kRebaseInProgress: return "rebase_in_progress";
    case git::BlockReason::kCherryPickInProgress: return "cherry_pick_in_progress";
    case git::BlockReason::kOtherOperation: return "other_operation";
    case git::BlockReason::kInvalidName: return "invalid_name";
  }
  return "other_operation";
}

// Gives {branch, status}, with branch null when absent; read_project_git and every read item of
// read_projects_git share this shape.
Json info_json(const git::RepositoryStatus& status) {
  Json result = Json::object();
  result["branch"] = optional_json(status.branch);
  result["status"] = to_json(status.summary);
  return result;
}

// One answer per item of `paths`, in their order: {path, info, error}, with info null on an
// error and error null on a reading. An item that is no usable path (not a string, or a NUL in
// it) gets its own error and path null; the other items are read all the same.
Result<Json> read_projects_git(const Json& paths) {
  // The cap is checked before any item is looked at, so 201 paths fail the whole call and no item
  // gets an answer.
  if (paths.size() > kMaxGitBatch) {
    return make_error("read_projects_git reads at most " + std::to_string(kMaxGitBatch) + " folders per call, not " +
                      std::to_string(paths.size()));
  }
  std::vector<std::string> folders;
  // For example, paths ["a", 5, "b"] give folders ["a", "b"] and read_at [0, 2]; answers[1] keeps
  // its error and a null path.
  std::vector<std::size_t> read_at;  // folders[k] answers item read_at[k]
  Json answers = Json::array();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const Json& item = paths[i];
    Json answer = Json::object();
    // get_ref is reached only when is_string holds, because && stops at the first false.
    const bool usable = item.is_string() && item.get_ref<const std::string&>().find('\0') == std::string::npos;
    answer["path"] = usable ? item : Json(nullptr);
    answer["info"] = nullptr;
    answer["error"] = usable ? Json(nullptr) : Json("expected a folder path (a string without NUL characters)");
    if (usable) {
      folders.push_back(item.get<std::string>());
      read_at.push_back(i);
    }
    answers.push_back(std::move(answer));
  }
  // All usable folders are read in one call; statuses[k] is taken to belong to folders[k], so
  // read_at[k] finds its answer, and the loop goes no further than statuses.size().
  auto statuses = git::read_repository_statuses(folders);
  for (std::size_t k = 0; k < statuses.size(); ++k) {
    Json& answer = answers[read_at[k]];
    // A reading fills info and leaves error null; a failure leaves info null and writes the
    // error's message.
    if (statuses[k]) {
      answer["info"] = info_json(*statuses[k]);
    } else {
      answer["error"] = statuses[k].error().message;
    }
  }
  return answers;
}

// Writes the plan's "kind" and its own members into the referenced object; one overload per
// alternative, so std::visit fails to compile if an alternative has none.
struct PlanJson {
  Json& j;
  void operator()(const git::plan::AlreadyOn& p) const {
    j["kind"] = "already_on";
    j["fast_forward"] = p.fast_forward;
    j["diverged"] = p.diverged;
  }
  void operator()(const git::plan::CheckoutLocal& p) const {
    j["kind"] = "checkout_local";
    j["fast_forward"] = p.fast_forward;
    j["diverged"] = p.diverged;
  }
  // These alternatives carry no members on the wire, only their kind.
  void operator()(const git::plan::TrackRemote&) const { j["kind"] = "track_remote"; }
  void operator()(const git::plan::NeedsBase&) const { j["kind"] = "needs_base"; }
  void operator()(const git::plan::Blocked& p) const {
    j["kind"] = "blocked";
    j["reason"] = block_reason_name(p.reason);
  }
};

// Same shape as PlanJson for outcomes; Skipped reuses block_reason_name, so a skip and a blocked
// plan name their reasons alike.
struct OutcomeJson {
  Json& j;
  void operator()(const git::outcome::Updated& o) const {
    j["kind"] = "updated";
    j["branch"] = o.branch;
    j["checked_out"] = o.checked_out;
    j["fast_forwarded"] = o.fast_forwarded;
  }
  void operator()(const git::outcome::UpToDate& o) const {
    j["kind"] = "up_to_date";
    j["branch"] = o.branch;
  }
  void operator()(const git::outcome::Diverged& o) const {
    j["kind"] = "diverged";
    j["branch"] = o.branch;
    j["checked_out"] = o.checked_out;
  }
  void operator()(const git::outcome::Created& o) const {
    j["kind"] = "created";
    j["branch"] = o.branch;
    j["tracked"] = o.tracked;
  }
  void operator()(const git::outcome::Skipped& o) const {
    j["kind"] = "skipped";
    j["reason"] = block_reason_name(o.reason);
  }
  void operator()(const git::outcome::Failed& o) const {
    j["kind"] = "failed";
    j["message"] = o.message;
  }
};

}  // namespace

Json to_json(const git::GitSummary& summary) {
  Json j = Json::object();
  j["dirty"] = summary.dirty;
  j["ahead"] = summary.ahead;
  j["behind"] = summary.behind;
  return j;
}

Json to_json(const git::BranchListing& listing) {
  Json j = Json::object();
  j["local"] = listing.local;
  j["remote"] = listing.remote;
  j["current"] = optional_json(listing.current);
  j["root"] = optional_json(listing.root);
  return j;
}

// The plan is an object whose "kind" names the alternative, beside that alternative's members.
Json to_json(const git::SwitchPlan& plan) {
  Json j = Json::object();
  std::visit(PlanJson{j}, plan);
  return j;
}

// The plan is nested whole under "plan"; the other three members are null when absent.
Json to_json(const git::SwitchPreview& preview) {
  Json j = Json::object();
  j["plan"] = to_json(preview.plan);
  j["fetch_error"] = optional_json(preview.fetch_error);
  j["current_branch"] = optional_json(preview.current_branch);
  j["repo_root"] = optional_json(preview.repo_root);
  return j;
}

Json to_json(const git::SwitchOutcome& outcome) {
  Json j = Json::object();
  std::visit(OutcomeJson{j}, outcome);
  return j;
}

void register_git_commands(CommandTable& table) {
  // kSlow: at most slow_limit of these run at once, ahead of any waiting background refresh.
  table["read_project_git"] = {Execution::kSlow, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.path_text("path");
    return info_json(git::read_repository_status(path));
  }};
  // kBackground: a batch is taken only when no slow call waits, and kMaxGitBatch bounds how long
  // it keeps a slow-lane slot.
  table["read_projects_git"] = {Execution::kBackground, [](Context&, const Args& args) -> Result<Json> {
    return read_projects_git(args.array("paths"));
  }};
  table["list_git_branches"] = {Execution::kSlow, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.path_text("path");
    return to_json(git::list_git_branches(path));
  }};
  // plan_branch_switch and switch_branch run as kTask on the pool, several at once, outside the
  // slow lane's limit; the preview carries a fetch_error when the fetch asked for fails.
  table["plan_branch_switch"] = {Execution::kTask, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.path_text("path");
    auto branch = args.string("branch");
    auto fetch = args.boolean("fetch");
    return to_json(git::plan_repository(path, branch, fetch));
  }};
  table["switch_branch"] = {Execution::kTask, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.path_text("path");
    auto branch = args.string("branch");
    // An absent "base" reaches switch_branch as an empty optional.
    auto base = args.optional_string("base");
    return to_json(git::switch_branch(path, branch, base));
  }};
}

}  // namespace orlesk::commands
