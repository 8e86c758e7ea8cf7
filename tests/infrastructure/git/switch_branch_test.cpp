// Switching real repositories (each with a bare origin) with the git program.
#include <gtest/gtest.h>

#include "adapters/commands/results.hpp"
#include "infrastructure/git/path_override.hpp"
#include "infrastructure/git/repo_fixture.hpp"
#include "infrastructure/git/switch_branch.hpp"

namespace orlesk::git {
namespace {

using namespace orlesk::git::testing;

// Serialises the outcome with `dump`, so the expectations below compare the whole JSON text, key
// order included.
std::string switch_json(const ClonedRepo& repo, const std::string& branch,
                        const std::optional<std::string>& base = std::nullopt) {
  return commands::to_json(switch_branch(repo.work_str(), branch, base)).dump();
}

// `rev-parse` output keeps its newline, which is why the expectations read "main\n".
std::string head(const ClonedRepo& repo) { return repo.git("rev-parse --abbrev-ref HEAD"); }
std::string commit_of(const ClonedRepo& repo, const std::string& rev) { return repo.git("rev-parse " + rev); }

TEST(SwitchOutcome, AlreadyOnTheBranch) {
  ClonedRepo repo;
  // A fresh clone sits exactly on origin/main, so nothing is checked out or merged.
  EXPECT_EQ(switch_json(repo, "main"), R"({"kind":"up_to_date","branch":"main"})");

  // After two commits land on origin and are fetched, main is behind: nothing is checked out, but
  // main is fast-forwarded to origin/main.
  push_to_origin(repo.origin(), "main", 2);
  repo.git("fetch -q origin");
  EXPECT_EQ(switch_json(repo, "main"),
            R"({"kind":"updated","branch":"main","checked_out":false,"fast_forwarded":true})");
  EXPECT_EQ(commit_of(repo, "HEAD"), commit_of(repo, "origin/main"));
}

TEST(SwitchOutcome, CheckoutThenFastForward) {
  ClonedRepo repo;
  push_to_origin(repo.origin(), "dev", 1);
  repo.git("fetch -q origin");
  // dev tracks origin/dev from the first push; the second push and fetch leave dev behind, so the
  // switch both checks it out and fast-forwards it.
  repo.git("branch --track dev origin/dev");
  push_to_origin(repo.origin(), "dev", 2, "more");
  repo.git("fetch -q origin");
  EXPECT_EQ(switch_json(repo, "dev"), R"({"kind":"updated","branch":"dev","checked_out":true,"fast_forwarded":true})");
  EXPECT_EQ(head(repo), "dev\n");
  EXPECT_EQ(commit_of(repo, "HEAD"), commit_of(repo, "origin/dev"));

  // A plain checkout of a branch without upstream.
  repo.git("branch lonely main");
  // lonely has no upstream, so it is only checked out and `fast_forwarded` stays false.
  EXPECT_EQ(switch_json(repo, "lonely"),
            R"({"kind":"updated","branch":"lonely","checked_out":true,"fast_forwarded":false})");
  EXPECT_EQ(head(repo), "lonely\n");
}

TEST(SwitchOutcome, DivergedBranchIsCheckedOutButNotMerged) {
  ClonedRepo repo;
  // side is made before the local commit, so it is a place to switch from that does not contain
  // it.
  repo.git("checkout -q -b side");
  repo.git("checkout -q main");
  commit_file(repo.work(), "mine.txt", "1");
  push_to_origin(repo.origin(), "main", 1);
  repo.git("fetch -q origin");
  const auto before = commit_of(repo, "main");
  repo.git("checkout -q side");
  // main and origin/main each hold a commit the other lacks: main is checked out but stays at
  // `before`, with nothing merged.
  EXPECT_EQ(switch_json(repo, "main"), R"({"kind":"diverged","branch":"main","checked_out":true})");
  EXPECT_EQ(head(repo), "main\n");
  EXPECT_EQ(commit_of(repo, "HEAD"), before);
  // Already on main, the second call checks out nothing and still reports the divergence.
  EXPECT_EQ(switch_json(repo, "main"), R"({"kind":"diverged","branch":"main","checked_out":false})");
}

TEST(SwitchOutcome, CreatesATrackingBranchFromOrigin) {
  ClonedRepo repo;
  push_to_origin(repo.origin(), "feature/login", 1);
  repo.git("fetch -q origin");
  // The branch exists on origin, so a tracking branch is created and the base argument plays no
  // part.
  EXPECT_EQ(switch_json(repo, "feature/login", "ignored"),
            R"({"kind":"created","branch":"feature/login","tracked":true})");
  EXPECT_EQ(head(repo), "feature/login\n");
  EXPECT_EQ(repo.git("rev-parse --abbrev-ref @{u}"), "origin/feature/login\n");
}

TEST(SwitchOutcome, CreatesFromABaseWithoutTracking) {
  ClonedRepo repo;
  push_to_origin(repo.origin(), "develop", 1);
  repo.git("fetch -q origin");
  // feature/new exists nowhere, so it is created from origin/develop, and the check below confirms
  // it has no upstream.
  EXPECT_EQ(switch_json(repo, "feature/new", "develop"),
            R"({"kind":"created","branch":"feature/new","tracked":false})");
  EXPECT_EQ(head(repo), "feature/new\n");
  EXPECT_EQ(commit_of(repo, "HEAD"), commit_of(repo, "origin/develop"));
  EXPECT_NE(orlesk::testing::sh("git rev-parse --abbrev-ref @{u}", repo.work()).status, 0) << "no upstream";
}

TEST(SwitchOutcome, BaseMustBeGivenValidAndOnOrigin) {
  ClonedRepo repo;
  const char* choose = R"({"kind":"failed","message":"Choose a base branch"})";
  // No base, an empty base and a base that starts with "-" all give the same request for a base.
  EXPECT_EQ(switch_json(repo, "feature/new"), choose);
  EXPECT_EQ(switch_json(repo, "feature/new", ""), choose);
  EXPECT_EQ(switch_json(repo, "feature/new", "-f"), choose);
  // A well-formed base that origin lacks is named as origin/<base>; HEAD stays on main in every
  // case.
  EXPECT_EQ(switch_json(repo, "feature/new", "develop"),
            R"({"kind":"failed","message":"origin/develop does not exist"})");
  EXPECT_EQ(head(repo), "main\n");
}

TEST(SwitchOutcome, BlockedPlansAreSkippedWithoutStartingGit) {
  ClonedRepo repo;
  TempDir plain;
  write_file(repo.work() / "dirty.txt", "x");
  // With no git program to be found, any attempt to start one would turn into "failed".
  PathOverride no_git("");
  // The untracked file blocks the switch, "a..b" is rejected as a name and a plain folder has no
  // repository; none of these outcomes turns into "failed".
  EXPECT_EQ(switch_json(repo, "main"), R"({"kind":"skipped","reason":"uncommitted_changes"})");
  EXPECT_EQ(switch_json(repo, "a..b"), R"({"kind":"skipped","reason":"invalid_name"})");
  EXPECT_EQ(commands::to_json(switch_branch(plain.str(), "main", std::nullopt)).dump(),
            R"({"kind":"skipped","reason":"no_repository"})");
}

TEST(SwitchOutcome, GitMissingFromTheSearchPathFailsWithTheSystemText) {
  ClonedRepo repo;
  repo.git("branch other");
  PathOverride no_git("");
  // other exists locally, so the switch is a checkout; with no git on PATH it fails with the
  // system's ENOENT text.
  EXPECT_EQ(switch_json(repo, "other"), R"({"kind":"failed","message":"No such file or directory"})");
}

TEST(SwitchOutcome, CheckoutRefusedByGitReportsItsMessage) {
  ClonedRepo repo;
  repo.git("checkout -q -b other");
  commit_file(repo.work(), "README.md", "other\n");
  repo.git("checkout -q main");
  // A local change that the status list does not show but that git refuses to overwrite.
  repo.git("update-index --assume-unchanged README.md");
  write_file(repo.work() / "README.md", "local edit\n");
  auto outcome = Json::parse(switch_json(repo, "other"));
  EXPECT_EQ(outcome["kind"], "failed");
  auto message = outcome.value("message", std::string());
  EXPECT_TRUE(message.starts_with("error: Your local changes to the following files would be overwritten by checkout"))
      << message;
  EXPECT_EQ(head(repo), "main\n");
  // After the refusal HEAD is still main and the local edit is intact.
  EXPECT_EQ(orlesk::testing::read_file(repo.work() / "README.md"), "local edit\n");
}

TEST(SwitchOutcome, SilentGitFailureNamesTheCommand) {
  ClonedRepo repo;
  repo.git("branch other");
  TempDir bin;
  write_file(bin / "git", "#!/bin/sh\nexit 1\n");
  std::filesystem::permissions(bin / "git", std::filesystem::perms::owner_all);
  PathOverride fake_git(bin.str());
  EXPECT_EQ(switch_json(repo, "other"), R"({"kind":"failed","message":"git checkout other failed"})");
}

}  // namespace
}  // namespace orlesk::git
