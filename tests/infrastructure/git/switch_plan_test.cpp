// Branch-switch planning on real repositories, each with a real bare origin.
#include <gtest/gtest.h>

#include "adapters/commands/results.hpp"
#include "infrastructure/git/repo_fixture.hpp"
#include "infrastructure/git/repository_status.hpp"
#include "infrastructure/git/switch_plan.hpp"

namespace orlesk::git {
namespace {

using namespace orlesk::git::testing;
using orlesk::testing::sh;

// Plans a switch of the repository that holds `path`; with `fetch` true, origin is fetched first
// and any failure goes into "fetch_error".
Json plan_json(const std::string& path, const std::string& branch, bool fetch = false) {
  return commands::to_json(plan_repository(path, branch, fetch));
}

std::string kind(const Json& preview) { return preview["plan"]["kind"].get<std::string>(); }
// Plans without a reason give "-", so a comparison with a blocking reason fails visibly for them.
std::string reason(const Json& preview) { return preview["plan"].value("reason", std::string("-")); }

TEST(SwitchPreview, TrackRemoteAfterFetchWithTheWholeShape) {
  ClonedRepo repo;
  push_to_origin(repo.origin(), "feature/login", 1);
  // Without a fetch the clone does not know the branch yet.
  EXPECT_EQ(kind(plan_json(repo.work_str(), "feature/login")), "needs_base");
  // The trailing "/." checks that "repo_root" is given as the clone's own path.
  auto preview = plan_json((repo.work() / ".").string(), "feature/login", true);
  EXPECT_EQ(preview.dump(), Json({{"plan", {{"kind", "track_remote"}}},
                                  {"fetch_error", nullptr},
                                  {"current_branch", "main"},
                                  {"repo_root", repo.work_str()}})
                                .dump());
}

TEST(SwitchPreview, FetchPrunesBranchesDeletedOnOrigin) {
  ClonedRepo repo;
  push_to_origin(repo.origin(), "old", 1);
  repo.git("fetch -q origin");
  EXPECT_EQ(kind(plan_json(repo.work_str(), "old")), "track_remote");
  sh_ok("git branch -q -D old", repo.origin());
  // Once origin deletes "old", the fetch also drops origin/old, so the branch counts as existing
  // nowhere.
  EXPECT_EQ(kind(plan_json(repo.work_str(), "old", true)), "needs_base");
}

TEST(SwitchPreview, NeedsBaseWhenTheBranchExistsNowhere) {
  ClonedRepo repo;
  auto preview = plan_json(repo.work_str(), "feature/new", true);
  EXPECT_EQ(kind(preview), "needs_base");
  // The fetch succeeds even though it finds nothing, so "fetch_error" is null.
  EXPECT_EQ(preview["fetch_error"], nullptr);
}

TEST(SwitchPreview, AlreadyOnAndCheckoutLocalCarryUpstreamFlags) {
  ClonedRepo repo;
  repo.git("branch lonely");
  push_to_origin(repo.origin(), "main", 2);
  repo.git("fetch -q origin");

  auto on_main = plan_json(repo.work_str(), "main");
  // main is behind origin/main after the push and fetch, so a fast-forward is possible and there
  // is no divergence.
  EXPECT_EQ(on_main["plan"].dump(), R"({"kind":"already_on","fast_forward":true,"diverged":false})");
  EXPECT_EQ(on_main["current_branch"], "main");

  // lonely has no upstream, so both flags are false.
  EXPECT_EQ(plan_json(repo.work_str(), "lonely")["plan"].dump(),
            R"({"kind":"checkout_local","fast_forward":false,"diverged":false})");

  commit_file(repo.work(), "mine.txt", "1");
  // A local commit on top of a behind main makes it diverged, and a fast-forward is no longer
  // possible.
  EXPECT_EQ(plan_json(repo.work_str(), "main")["plan"].dump(),
            R"({"kind":"already_on","fast_forward":false,"diverged":true})");

  repo.git("checkout -q lonely");
  // Seen from lonely, the plan becomes a checkout but carries the same upstream flags for main.
  EXPECT_EQ(plan_json(repo.work_str(), "main")["plan"].dump(),
            R"({"kind":"checkout_local","fast_forward":false,"diverged":true})");
  // Names are compared exactly.
  EXPECT_EQ(kind(plan_json(repo.work_str(), "Main")), "needs_base");
}

TEST(SwitchPreview, InvalidNameIsDecidedBeforeTheRepository) {
  TempDir tmp;
  // Covers an empty name, a leading dash, ".." and a space; the folder is not a repository, yet
  // "invalid_name" wins and every other field stays null.
  for (const char* name : {"", "-x", "a..b", "a b"}) {
    auto preview = plan_json(tmp.str(), name, true);
    EXPECT_EQ(preview.dump(),
              R"({"plan":{"kind":"blocked","reason":"invalid_name"},"fetch_error":null,"current_branch":null,"repo_root":null})")
        << name;
  }
}

TEST(SwitchPreview, NoRepositoryForAPlainFolderOrABareRepository) {
  TempDir tmp;
  sh_ok("git init -q --bare bare.git", tmp.path());
  // A plain folder, a bare repository (no working tree) and a missing path all count as no
  // repository.
  for (auto path : {tmp.path(), tmp / "bare.git", tmp / "missing"}) {
    auto preview = plan_json(path.string(), "main", true);
    EXPECT_EQ(preview.dump(),
              R"({"plan":{"kind":"blocked","reason":"no_repository"},"fetch_error":null,"current_branch":null,"repo_root":null})")
        << path;
  }
}

TEST(SwitchPreview, ChangeOutsideTheProjectFolderStillBlocks) {
  ClonedRepo repo;
  commit_file(repo.work(), "web/app.ts", "1");
  commit_file(repo.work(), "api/main.go", "1");
  write_file(repo.work() / "api" / "main.go", "2");
  const auto web = (repo.work() / "web").string();
  // The status read from web sees only its own folder, so it is clean, yet the plan checks the
  // whole repository and blocks on api/main.go.
  EXPECT_FALSE(read_repository_status(web).summary.dirty);
  auto preview = plan_json(web, "main");
  EXPECT_EQ(reason(preview), "uncommitted_changes");
  EXPECT_EQ(preview["current_branch"], "main");
  EXPECT_EQ(preview["repo_root"], repo.work_str());
}

TEST(SwitchPreview, UntrackedFileBlocksButIgnoredFileDoesNot) {
  ClonedRepo repo;
  commit_file(repo.work(), ".gitignore", "*.log\n");
  write_file(repo.work() / "debug.log", "x");
  // debug.log matches the ignore rule and does not block; the untracked new.txt below does.
  EXPECT_EQ(kind(plan_json(repo.work_str(), "main")), "already_on");
  write_file(repo.work() / "new.txt", "x");
  EXPECT_EQ(reason(plan_json(repo.work_str(), "main")), "uncommitted_changes");
}

// Repository with branch "other" whose change to f.txt conflicts with main's.
class OperationInProgress : public ::testing::Test {
 protected:
  // main and other change the same line of f.txt from "base", so merging, rebasing or
  // cherry-picking other stops on a conflict.
  void SetUp() override {
    commit_file(repo.work(), "f.txt", "base\n");
    repo.git("checkout -q -b other");
    commit_file(repo.work(), "f.txt", "other\n");
    repo.git("checkout -q main");
    commit_file(repo.work(), "f.txt", "main\n");
  }
  // Plans a switch to other and returns the blocking reason, or "-" when nothing blocks.
  std::string blocked_reason() { return reason(plan_json(repo.work_str(), "other")); }

  ClonedRepo repo;
};

TEST_F(OperationInProgress, MergeIsDecidedBeforeUncommittedChanges) {
  EXPECT_NE(sh("git merge -q other", repo.work()).status, 0);
  // The failed merge also leaves f.txt changed, yet the merge is what is reported.
  EXPECT_EQ(blocked_reason(), "merge_in_progress");
}

TEST_F(OperationInProgress, Rebase) {
  EXPECT_NE(sh("git rebase -q other", repo.work()).status, 0);
  EXPECT_EQ(blocked_reason(), "rebase_in_progress");
  repo.git("rebase --abort");
  // A rebase with --apply is recognised as well as the default kind.
  EXPECT_NE(sh("git rebase -q --apply other", repo.work()).status, 0);
  EXPECT_EQ(blocked_reason(), "rebase_in_progress");
}

TEST_F(OperationInProgress, CherryPick) {
  EXPECT_NE(sh("git cherry-pick other", repo.work()).status, 0);
  EXPECT_EQ(blocked_reason(), "cherry_pick_in_progress");
}

TEST_F(OperationInProgress, RevertAndBisectAreOtherOperations) {
  commit_file(repo.work(), "f.txt", "later\n");
  // Reverting main's change conflicts with the later commit, so the revert stops part-way.
  EXPECT_NE(sh("git revert --no-edit HEAD~1", repo.work()).status, 0);
  EXPECT_EQ(blocked_reason(), "other_operation");
  repo.git("revert --abort");
  // Once the revert is aborted, nothing blocks and the plan is a plain local checkout.
  EXPECT_EQ(kind(plan_json(repo.work_str(), "other")), "checkout_local");
  // A bisect in progress also counts as an other operation.
  repo.git("bisect start");
  EXPECT_EQ(blocked_reason(), "other_operation");
}

TEST(SwitchPreview, FetchWithoutOriginReportsGitsTextAndStillPlans) {
  TempDir tmp;
  git_init(tmp.path());
  commit_file(tmp.path(), "a.txt", "1");
  sh_ok("git branch dev", tmp.path());
  auto preview = plan_json(tmp.str(), "dev", true);
  ASSERT_TRUE(preview["fetch_error"].is_string());
  auto error = preview["fetch_error"].get<std::string>();
  // The repository has no origin remote, so the fetch fails with git's own text.
  EXPECT_TRUE(error.starts_with("fatal: 'origin' does not appear to be a git repository")) << error;
  // The error text comes trimmed, with no trailing newline.
  EXPECT_FALSE(error.ends_with("\n"));
  // Planning still goes on with local branches only, after the fetch error.
  EXPECT_EQ(preview["plan"].dump(), R"({"kind":"checkout_local","fast_forward":false,"diverged":false})");
}

}  // namespace
}  // namespace orlesk::git
