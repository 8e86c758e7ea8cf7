// Branch listing of real repositories: local and origin branches, current branch and root.
#include <gtest/gtest.h>

#include <algorithm>

#include "adapters/commands/results.hpp"
#include "infrastructure/git/branch_listing.hpp"
#include "infrastructure/git/repo_fixture.hpp"
#include "infrastructure/git/repository.hpp"
#include "infrastructure/git/repository_status.hpp"

namespace orlesk::git {
namespace {

using namespace orlesk::git::testing;
using Names = std::vector<std::string>;

// Checks every field of a listing at once: no local or remote names, no current branch and no
// root.
void expect_empty(const BranchListing& l) {
  EXPECT_EQ(l.local, Names{});
  EXPECT_EQ(l.remote, Names{});
  EXPECT_EQ(l.current, std::nullopt);
  EXPECT_EQ(l.root, std::nullopt);
}

// A plain temp folder and a bare repository both give this empty listing; the JSON form shows how
// it is written: empty lists as [], a missing current branch and root as null.
TEST(BranchListing, FolderOutsideAnyRepositoryOrBareGivesTheEmptyListing) {
  TempDir tmp;
  expect_empty(list_git_branches(tmp.str()));
  sh_ok("git init -q --bare bare.git", tmp.path());
  expect_empty(list_git_branches((tmp / "bare.git").string()));
  EXPECT_EQ(commands::to_json(list_git_branches(tmp.str())).dump(), R"({"local":[],"remote":[],"current":null,"root":null})");
}

// Right after init there are no commits, so no branch ref exists yet, but the root is already the
// folder itself.
TEST(BranchListing, FreshRepositoryHasRootButNoBranches) {
  TempDir tmp;
  git_init(tmp / "fresh");
  auto l = list_git_branches((tmp / "fresh").string());
  EXPECT_EQ(l.local, Names{});
  EXPECT_EQ(l.current, std::nullopt);
  EXPECT_EQ(l.root, (tmp / "fresh").string());
}

// Byte order puts "Zeta" first because uppercase 'Z' sorts below lowercase 'a', so the listing
// does no case folding.
TEST(BranchListing, LocalBranchesSortByBytesAndDetachedHeadHasNoCurrent) {
  TempDir tmp;
  git_init(tmp.path());
  commit_file(tmp.path(), "a.txt", "1");
  sh_ok("git branch beta && git branch Zeta && git branch alpha && git branch feature/login", tmp.path());
  auto l = list_git_branches(tmp.str());
  EXPECT_EQ(l.local, (Names{"Zeta", "alpha", "beta", "feature/login", "main"}));
  EXPECT_EQ(l.current, "main");

  // With HEAD detached, all five branches stay listed, but current becomes nullopt because HEAD
  // names no branch.
  sh_ok("git checkout -q --detach", tmp.path());
  l = list_git_branches(tmp.str());
  EXPECT_EQ(l.current, std::nullopt);
  EXPECT_EQ(l.local.size(), 5u);
}

// Remote shows only origin's branches. upstream's main, origin/HEAD and refs/remotes/originals/x
// are all left out, so only dev, feature/x and main remain.
TEST(BranchListing, RemoteHoldsOnlyOriginBranchesWithoutHead) {
  ClonedRepo repo;
  push_to_origin(repo.origin(), "dev", 1);
  push_to_origin(repo.origin(), "feature/x", 1);
  repo.git("fetch -q origin");
  // A second remote with its own main, and a stray ref that only looks like origin's.
  TempDir up;
  sh_ok("git clone -q --bare " + shell_quote(repo.origin().string()) + " up.git", up.path());
  repo.git("remote add upstream " + shell_quote((up / "up.git").string()));
  repo.git("fetch -q upstream");
  // "originals" starts with the text "origin". Leaving it out shows the match needs the whole
  // "origin/" path component, not just a prefix.
  repo.git("update-ref refs/remotes/originals/x HEAD");

  auto l = list_git_branches(repo.work_str());
  EXPECT_EQ(l.remote, (Names{"dev", "feature/x", "main"}));
  EXPECT_EQ(l.local, Names{"main"});
  EXPECT_EQ(l.current, "main");
}

// Root is the top of the working tree whichever folder inside it is given.
TEST(BranchListing, ProjectsOfOneRepositoryShareTheRoot) {
  TempDir tmp;
  git_init(tmp / "repo");
  commit_file(tmp / "repo", "services/api/main.go", "x");
  auto at_root = list_git_branches((tmp / "repo").string());
  auto in_sub = list_git_branches((tmp / "repo" / "services" / "api").string());
  ASSERT_TRUE(at_root.root.has_value());
  EXPECT_EQ(at_root.root, (tmp / "repo").string());
  EXPECT_EQ(in_sub.root, at_root.root);
  // The same repository reached through a link still gives the canonical root.
  std::filesystem::create_directory_symlink(tmp / "repo" / "services", tmp / "link");
  // tmp/link/api reaches the same tree through a symlink, and its root equals the one found
  // without the link, so the root is resolved rather than copied from the given path text.
  EXPECT_EQ(list_git_branches((tmp / "link" / "api").string()).root, at_root.root);
}

// The folder name is UTF-8 bytes; the root must come back byte-equal, and the status read must
// still find the untracked web/y.txt.
TEST(BranchListing, NonAsciiFolderNamesKeepTheirText) {
  TempDir tmp;
  const std::string name = "r\xC3\xABpo \xE6\x97\xA5";  // "rëpo 日"
  git_init(tmp / name);
  commit_file(tmp / name, "web/x.txt", "1");
  write_file(tmp / name / "web" / "y.txt", "new");
  auto l = list_git_branches((tmp / name / "web").string());
  EXPECT_EQ(l.root, (tmp / name).string());
  EXPECT_TRUE(read_repository_status((tmp / name / "web").string()).summary.dirty);
}

// Entries come back sorted by name. dev tracks origin/dev at the same commit, so it is 0/0. lonely
// has no upstream, so behind is 0. main has its own commit mine.txt (ahead 1) and three pushed,
// fetched commits it lacks (behind 3).
TEST(BranchListing, LocalBranchInventoryCarriesUpstreamDistance) {
  ClonedRepo repo;
  push_to_origin(repo.origin(), "dev", 2);
  repo.git("fetch -q origin");
  repo.git("branch --track dev origin/dev");
  repo.git("branch lonely");
  commit_file(repo.work(), "mine.txt", "1");
  push_to_origin(repo.origin(), "main", 3);
  repo.git("fetch -q origin");

  auto opened = open_repository(repo.work_str());
  ASSERT_TRUE(opened.ok());
  auto branches = local_branches(**opened);
  ASSERT_EQ(branches.size(), 3u);
  EXPECT_EQ(branches[0].name, "dev");
  EXPECT_EQ(branches[0].ahead, 0u);
  EXPECT_EQ(branches[0].behind, 0u);
  EXPECT_EQ(branches[1].name, "lonely");
  EXPECT_EQ(branches[1].behind, 0u);
  EXPECT_EQ(branches[2].name, "main");
  EXPECT_EQ(branches[2].ahead, 1u);
  EXPECT_EQ(branches[2].behind, 3u);
}

// Each branch is checked against `git rev-list --left-right --count b...b@{u}`, which prints
// "ahead\tbehind\n". When git finds no upstream, as for gone and half, the expected text is
// "0\t0\n".
TEST(BranchListing, UpstreamDistanceAgreesWithGitForEveryKindOfUpstream) {
  ClonedRepo repo;
  push_to_origin(repo.origin(), "dev", 2);
  // A second remote whose refspec maps into another namespace, and branch names with dots.
  TempDir mirror_dir;
  sh_ok("git clone -q --bare " + shell_quote(repo.origin().string()) + " m.git", mirror_dir.path());
  repo.git("config remote.mirror.url " + shell_quote((mirror_dir / "m.git").string()));
  repo.git("config remote.mirror.fetch '+refs/heads/*:refs/remotes/elsewhere/*'");
  repo.git("fetch -q origin");
  repo.git("fetch -q mirror");
  push_to_origin(repo.origin(), "main", 1);
  repo.git("fetch -q origin");

  repo.git("branch --track dev origin/dev");
  repo.git("branch --track v1.2 origin/dev");
  repo.git("branch --track from-mirror elsewhere/main");
  // local-up is made before mine.txt is committed on main, so it ends up behind its upstream main
  // by exactly 1.
  repo.git("branch --track local-up main");  // upstream is the local branch main (remote ".")
  repo.git("branch gone && git config branch.gone.remote origin && git config branch.gone.merge refs/heads/nowhere");
  repo.git("branch half && git config branch.half.remote origin");
  commit_file(repo.work(), "mine.txt", "1");
  repo.git("checkout -q dev");
  commit_file(repo.work(), "dev-mine.txt", "1");
  repo.git("checkout -q main");

  auto opened = open_repository(repo.work_str());
  ASSERT_TRUE(opened.ok());
  auto branches = local_branches(**opened);
  ASSERT_EQ(branches.size(), 7u);
  for (const auto& b : branches) {
    SCOPED_TRACE(b.name);
    auto r = orlesk::testing::sh("git rev-list --left-right --count " + b.name + "..." + b.name + "@{u}", repo.work());
    std::string expected = r.status == 0 ? r.output : "0\t0\n";
    EXPECT_EQ(std::to_string(b.ahead) + "\t" + std::to_string(b.behind) + "\n", expected);
  }
  // Returns a copy of the listed branch with the given name.
  auto find = [&](const std::string& name) {
    return *std::find_if(branches.begin(), branches.end(), [&](const LocalBranch& b) { return b.name == name; });
  };
  EXPECT_EQ(find("main").ahead, 1u);
  EXPECT_EQ(find("main").behind, 1u);
  EXPECT_EQ(find("local-up").behind, 1u);
  // from-mirror tracks elsewhere/main, fetched before origin's main gained its extra commit, so it
  // matches its upstream.
  EXPECT_EQ(find("from-mirror").behind, 0u);
  EXPECT_EQ(find("dev").ahead, 1u);
}

}  // namespace
}  // namespace orlesk::git
