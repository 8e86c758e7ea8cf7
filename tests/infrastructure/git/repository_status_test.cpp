// Branch and summary of a project folder, read from real repositories, with and without the
// per-scan status cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "infrastructure/git/detail/dirty_check.hpp"
#include "infrastructure/git/repository.hpp"
#include "infrastructure/git/repository_status.hpp"
#include "infrastructure/git/repo_fixture.hpp"

namespace orlesk::git {
namespace {

using namespace orlesk::git::testing;

void expect_neutral(const RepositoryStatus& s) {
  EXPECT_EQ(s.branch, std::nullopt);
  EXPECT_FALSE(s.summary.dirty);
  EXPECT_EQ(s.summary.ahead, 0u);
  EXPECT_EQ(s.summary.behind, 0u);
}

TEST(RepositoryStatus, FolderOutsideAnyRepositoryIsNeutral) {
  TempDir tmp;
  std::filesystem::create_directories(tmp / "plain");
  write_file(tmp / "plain" / "a.txt", "x");
  expect_neutral(read_repository_status((tmp / "plain").string()));
  expect_neutral(read_repository_status((tmp / "missing").string()));
  expect_neutral(read_repository_status(""));
}

TEST(RepositoryStatus, CleanBranchWithoutUpstreamHasZeroCounts) {
  TempDir tmp;
  git_init(tmp.path());
  commit_file(tmp.path(), "a.txt", "1");
  commit_file(tmp.path(), "b.txt", "2");
  sh_ok("git checkout -q -b feature/login", tmp.path());
  auto s = read_repository_status(tmp.str());
  EXPECT_EQ(s.branch, "feature/login");
  EXPECT_FALSE(s.summary.dirty);
  EXPECT_EQ(s.summary.ahead, 0u);
  EXPECT_EQ(s.summary.behind, 0u);
}

TEST(RepositoryStatus, CountsAheadAndBehindAgainstTheFetchedUpstream) {
  ClonedRepo repo;
  commit_file(repo.work(), "local-1.txt", "1");
  commit_file(repo.work(), "local-2.txt", "2");
  push_to_origin(repo.origin(), "main", 3);

  auto before = read_repository_status(repo.work_str());
  EXPECT_EQ(before.summary.ahead, 2u);
  EXPECT_EQ(before.summary.behind, 0u) << "no fetch is made by the reading";

  repo.git("fetch -q origin");
  auto s = read_repository_status(repo.work_str());
  EXPECT_EQ(s.branch, "main");
  EXPECT_FALSE(s.summary.dirty);
  EXPECT_EQ(s.summary.ahead, 2u);
  EXPECT_EQ(s.summary.behind, 3u);
}

TEST(RepositoryStatus, DetachedHeadHasNoBranchAndNoCountsButStillDirty) {
  ClonedRepo repo;
  commit_file(repo.work(), "local.txt", "1");
  repo.git("checkout -q --detach HEAD");
  write_file(repo.work() / "new.txt", "x");
  auto s = read_repository_status(repo.work_str());
  EXPECT_EQ(s.branch, std::nullopt);
  EXPECT_TRUE(s.summary.dirty);
  EXPECT_EQ(s.summary.ahead, 0u);
  EXPECT_EQ(s.summary.behind, 0u);
}

TEST(RepositoryStatus, FreshRepositoryWithoutCommits) {
  TempDir tmp;
  git_init(tmp.path());
  expect_neutral(read_repository_status(tmp.str()));
  write_file(tmp / "app" / "main.txt", "x");
  auto s = read_repository_status((tmp / "app").string());
  EXPECT_EQ(s.branch, std::nullopt);
  EXPECT_TRUE(s.summary.dirty);
}

// A repository with projects web, website and api, and a helper that changes one file.
class SubFolderProjects : public ::testing::Test {
 protected:
  void SetUp() override {
    git_init(tmp.path());
    write_file(tmp / ".gitignore", "*.log\nbuild/\n");
    for (const char* f : {"web/src/app.ts", "website/index.html", "api/main.go", "README.md"}) {
      write_file(tmp / f, "original\n");
    }
    git_commit_all(tmp.path(), "initial");
  }

  // The answer alone, which a scan's shared cache (walking only the project's folder) must give too.
  bool dirty(const std::string& project) {
    auto path = project.empty() ? tmp.path() : tmp / project;
    const bool alone = read_repository_status(path.string()).summary.dirty;
    StatusCache cache;
    EXPECT_EQ(read_repository_status(path.string(), cache).summary.dirty, alone) << "with a cache: " << project;
    return alone;
  }

  TempDir tmp;
};

TEST_F(SubFolderProjects, ChangeCountsOnlyForTheProjectThatHoldsIt) {
  struct Case {
    const char* change;  // file modified (or created) in the working tree
    bool web, website, api, root;
  };
  const Case cases[] = {
      {"api/main.go", false, false, true, true},
      {"web/src/app.ts", true, false, false, true},
      {"website/index.html", false, true, false, true},
      {"web/new/deep/file.txt", true, false, false, true},  // one untracked entry: web/new/
      {"webx.txt", false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    write_file(tmp / c.change, "changed\n");
    EXPECT_EQ(dirty("web"), c.web);
    EXPECT_EQ(dirty("website"), c.website);
    EXPECT_EQ(dirty("api"), c.api);
    EXPECT_EQ(dirty(""), c.root);
    sh_ok("git checkout -q -- . && git clean -qfd", tmp.path());
    EXPECT_FALSE(dirty(""));
  }
}

// A folder name is taken literally, never as a pattern.
TEST_F(SubFolderProjects, FolderNamesWithPatternCharactersAreLiteral) {
  for (const char* f : {"lib[1]/a.txt", "lib1/a.txt", "x*/a.txt", "xy/a.txt"}) write_file(tmp / f, "original\n");
  git_commit_all(tmp.path(), "more");
  write_file(tmp / "lib1" / "a.txt", "changed\n");
  write_file(tmp / "x*" / "a.txt", "changed\n");
  EXPECT_FALSE(dirty("lib[1]"));
  EXPECT_TRUE(dirty("lib1"));
  EXPECT_TRUE(dirty("x*"));
  EXPECT_FALSE(dirty("xy"));
}

TEST_F(SubFolderProjects, StagedAndDeletedFilesCount) {
  write_file(tmp / "web" / "staged.ts", "x");
  sh_ok("git add web/staged.ts", tmp.path());
  EXPECT_TRUE(dirty("web"));
  sh_ok("git reset -q && rm -f web/staged.ts && rm api/main.go", tmp.path());
  EXPECT_FALSE(dirty("web"));
  EXPECT_TRUE(dirty("api"));
}

TEST_F(SubFolderProjects, EntryEqualToTheProjectPathCounts) {
  // A file named exactly "web2" is deleted from the index and a folder of that name takes its
  // place: the only counting entry is the path "web2" itself.
  commit_file(tmp.path(), "web2", "file\n");
  sh_ok("git rm -q web2 && mkdir web2", tmp.path());
  EXPECT_TRUE(dirty("web2"));
  EXPECT_FALSE(dirty("web"));
}

TEST_F(SubFolderProjects, IgnoredFilesLeaveItClean) {
  write_file(tmp / "web" / "debug.log", "x");
  write_file(tmp / "web" / "build" / "out.js", "x");
  EXPECT_FALSE(dirty("web"));
  EXPECT_FALSE(dirty(""));
}

TEST_F(SubFolderProjects, ProjectReachedThroughALinkIsResolved) {
  TempDir links;
  std::filesystem::create_directory_symlink(tmp / "web", links / "web-link");
  write_file(tmp / "website" / "index.html", "changed\n");
  EXPECT_FALSE(read_repository_status((links / "web-link").string()).summary.dirty);
  write_file(tmp / "web" / "src" / "app.ts", "changed\n");
  EXPECT_TRUE(read_repository_status((links / "web-link").string()).summary.dirty);
}

TEST_F(SubFolderProjects, SparseCheckoutAndSkipWorktreeEntriesAreNotChanges) {
  // Cone mode keeps web/ and the files at the top; api/ and website/ leave the working tree.
  sh_ok("git sparse-checkout set web", tmp.path());
  ASSERT_FALSE(std::filesystem::exists(tmp / "api" / "main.go"));
  ASSERT_EQ(sh_ok("git status --porcelain", tmp.path()), "");
  sh_ok("git update-index --skip-worktree README.md && rm README.md", tmp.path());
  for (const char* project : {"", "web", "api", "website"}) EXPECT_FALSE(dirty(project)) << project;
  StatusCache cache;
  EXPECT_FALSE(read_repository_status(tmp.str(), cache).summary.dirty);

  // Real changes still count: a staged one outside the cone (still marked skip-worktree), and
  // one in the checked-out cone.
  sh_ok("git update-index --cacheinfo 100644,$(echo staged | git hash-object -w --stdin),api/main.go"
        " && git update-index --skip-worktree api/main.go",
        tmp.path());
  ASSERT_EQ(sh_ok("git status --porcelain", tmp.path()), "M  api/main.go\n");
  EXPECT_TRUE(dirty(""));
  EXPECT_FALSE(dirty("web"));
  write_file(tmp / "web" / "src" / "app.ts", "changed\n");
  EXPECT_TRUE(dirty("web"));
}

TEST(RepositoryStatus, MergeConflictIsDirty) {
  TempDir tmp;
  git_init(tmp.path());
  commit_file(tmp.path(), "web/a.txt", "base\n");
  commit_file(tmp.path(), "api/b.txt", "base\n");
  sh_ok("git checkout -q -b other", tmp.path());
  commit_file(tmp.path(), "web/a.txt", "theirs\n");
  sh_ok("git checkout -q main", tmp.path());
  commit_file(tmp.path(), "web/a.txt", "ours\n");
  EXPECT_NE(orlesk::testing::sh("git merge -q other", tmp.path()).status, 0);
  EXPECT_TRUE(read_repository_status((tmp / "web").string()).summary.dirty);
  EXPECT_TRUE(read_repository_status(tmp.str()).summary.dirty);
  EXPECT_FALSE(read_repository_status((tmp / "api").string()).summary.dirty);
}

TEST(DirtyTest, EntryInProjectComparesWholeComponents) {
  struct Case {
    const char* entry;
    const char* relative;  // nullptr: the whole repository counts
    bool in;
  };
  const Case cases[] = {
      {"web", "web", true},        {"web/", "web", true},         {"web/src/app.ts", "web", true},
      {"website/x", "web", false}, {"we", "web", false},           {"app2/x", "app", false},
      {"Web/x", "web", false},     {"services/api/x", "services/api", true},
      {"services/apix", "services/api", false}, {"anything", nullptr, true},
  };
  for (const auto& c : cases) {
    auto relative = c.relative ? std::optional<std::string>(c.relative) : std::nullopt;
    EXPECT_EQ(detail::entry_in_project(c.entry, relative), c.in) << c.entry << " in " << (c.relative ? c.relative : "-");
  }
}

TEST(StatusCache, GivesTheSameAnswersAsNoCacheFromSeveralThreads) {
  TempDir tmp;
  ClonedRepo repo;
  std::vector<std::string> projects;
  for (int i = 0; i < 8; ++i) {
    auto name = "p" + std::to_string(i);
    write_file(repo.work() / name / "file.txt", "x");
    projects.push_back((repo.work() / name).string());
  }
  projects.push_back(repo.work_str());
  projects.push_back((tmp / "not-a-repo").string());
  // A second, clean repository: its answer must not come from the first one's list.
  git_init(tmp / "other");
  commit_file(tmp / "other", "p1/file.txt", "x");
  projects.push_back((tmp / "other" / "p1").string());
  projects.push_back((tmp / "other").string());
  repo.git("add -A");
  repo.git("commit -q -m projects");
  commit_file(repo.work(), "ahead.txt", "1");
  // Changes in p1 (modified), p4 (untracked folder) and p6 (staged), none elsewhere.
  write_file(repo.work() / "p1" / "file.txt", "changed");
  write_file(repo.work() / "p4" / "new" / "x.txt", "x");
  write_file(repo.work() / "p6" / "staged.txt", "x");
  repo.git("add p6/staged.txt");

  std::vector<RepositoryStatus> expected;
  for (const auto& p : projects) expected.push_back(read_repository_status(p));
  ASSERT_TRUE(expected[1].summary.dirty);
  ASSERT_FALSE(expected[2].summary.dirty);
  ASSERT_EQ(expected[0].summary.ahead, 2u);

  for (int round = 0; round < 3; ++round) {
    StatusCache cache;
    std::vector<RepositoryStatus> got(projects.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < projects.size(); ++i) {
      threads.emplace_back([&, i] { got[i] = read_repository_status(projects[i], cache); });
    }
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < projects.size(); ++i) {
      SCOPED_TRACE(projects[i]);
      EXPECT_EQ(got[i].branch, expected[i].branch);
      EXPECT_EQ(got[i].summary.dirty, expected[i].summary.dirty);
      EXPECT_EQ(got[i].summary.ahead, expected[i].summary.ahead);
      EXPECT_EQ(got[i].summary.behind, expected[i].summary.behind);
    }
  }
}


// A working tree with every kind of change, read whole and in pieces: the pieces must find
// exactly the same counting entries, including those whose top-level name only one source
// knows (the last commit, the index or the folder).
class SplitStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    git_init(tmp.path());
    write_file(tmp / ".gitignore", "*.log\nbuild/\n");
    for (const char* f : {"a/b/c/deep.txt", "a/keep.txt", "a.txt", "a-b/x.txt", "lib/gone.ts", "lib/keep.ts",
                          "docs/old.md", "README.md", "top-gone.txt", "root-deleted.txt", "we*rd[1]/file.txt",
                          "wt/before.txt", "z/z.txt"}) {
      write_file(tmp / f, std::string(f) + "\n");
    }
    for (const char* inner : {"vendor/sub", "tool"}) {  // repositories inside, added as gitlinks
      git_init(tmp / inner);
      commit_file(tmp / inner, "s.txt", "s\n");
    }
    sh_ok("git add -A 2>/dev/null && git commit -q -m initial", tmp.path());
    commit_file(tmp / "vendor" / "sub", "s2.txt", "moved on\n");  // the gitlinks now differ
    commit_file(tmp / "tool", "s2.txt", "moved on\n");

    write_file(tmp / "a/b/c/deep.txt", "modified\n");
    write_file(tmp / "a/b/new.txt", "untracked in a tracked folder\n");
    write_file(tmp / "untracked-top.txt", "untracked at the top\n");
    write_file(tmp / "newdir/sub/f.txt", "an untracked folder\n");
    write_file(tmp / "a/debug.log", "ignored\n");
    write_file(tmp / "build/out.bin", "ignored folder\n");
    write_file(tmp / "README.md", "modified at the root\n");
    sh_ok("rm lib/gone.ts root-deleted.txt", tmp.path());                      // deleted in the folder
    sh_ok("git mv docs/old.md docs2/new.md 2>/dev/null || (mkdir -p docs2 && git mv docs/old.md docs2/new.md)",
          tmp.path());                                                          // staged rename across names
    sh_ok("mv wt/before.txt wt/after.txt", tmp.path());                         // renamed in the folder only
    write_file(tmp / "lib/staged.ts", "staged\n");
    sh_ok("git add lib/staged.ts && git rm -q top-gone.txt", tmp.path());       // staged; known to the commit only
    write_file(tmp / "only-index.txt", "x\n");
    sh_ok("git add only-index.txt && rm only-index.txt", tmp.path());           // known to the index only
    git_init(tmp / "nested");                                                   // an untracked repository inside
    commit_file(tmp / "nested", "n.txt", "n\n");
  }

  std::vector<std::string> read(detail::CountingSplit split, std::size_t* pieces = nullptr) {
    auto repo = open_repository(tmp.path().string());
    EXPECT_TRUE(repo.ok());
    if (!repo) return {};
    auto entries = detail::counting_entries(**repo, split);
    EXPECT_TRUE(entries.has_value());
    if (!entries) return {};
    if (pieces != nullptr) *pieces = entries->pieces;
    return entries->paths;
  }

  TempDir tmp;
};

TEST_F(SplitStatus, PiecesFindTheSameEntriesAsOneWalk) {
  const auto whole = read({.parts = 1});
  // The plain walk as the dirty check used it before pieces existed.
  std::vector<std::string> walked;
  {
    auto repo = open_repository(tmp.path().string());
    ASSERT_TRUE(repo.ok());
    ASSERT_TRUE(detail::walk_counting_entries(**repo, [&](std::string_view p) {
      walked.emplace_back(p);
      return false;
    }));
    std::sort(walked.begin(), walked.end());
  }
  ASSERT_EQ(whole, walked);
  for (const char* expected : {"a/b/c/deep.txt", "a/b/new.txt", "untracked-top.txt", "newdir/", "lib/gone.ts",
                               "root-deleted.txt", "docs/old.md", "docs2/new.md", "wt/before.txt", "wt/after.txt",
                               "lib/staged.ts", "top-gone.txt", "only-index.txt", "README.md", "nested/",
                               "vendor/sub", "tool"}) {
    EXPECT_NE(std::find(whole.begin(), whole.end(), expected), whole.end()) << expected;
  }
  for (const char* left_out : {"a/debug.log", "build/", "a/keep.txt", "z/z.txt"}) {
    EXPECT_EQ(std::find(whole.begin(), whole.end(), left_out), whole.end()) << left_out;
  }

  for (bool share : {true, false}) {
    for (std::size_t parts : {2u, 3u, 5u, 40u}) {
      SCOPED_TRACE("parts " + std::to_string(parts) + (share ? ", one index" : ", an index each"));
      std::size_t pieces = 0;
      EXPECT_EQ(read({.parts = parts, .split_above = 0, .share_index = share}, &pieces), whole);
      if (parts <= 5) {
        EXPECT_EQ(pieces, parts);
      } else {
        EXPECT_GT(pieces, 5u);  // one piece per top-level name at most
      }
    }
  }
}

// A name that is a file in one place and a folder in another cannot be selected by one path
// in every walk: such a tree is read whole, with the same answer.
TEST_F(SplitStatus, ChangeOfTypeAtTheTopIsReadInOnePiece) {
  sh_ok("rm README.md && mkdir -p README.md/inside && echo x > README.md/inside/f.txt", tmp.path());
  std::size_t pieces = 0;
  const auto whole = read({.parts = 1});
  EXPECT_EQ(read({.parts = 3, .split_above = 0}, &pieces), whole);
  EXPECT_EQ(pieces, 1u);
  EXPECT_NE(std::find(whole.begin(), whole.end(), "README.md"), whole.end());
}

TEST_F(SplitStatus, SmallIndexIsReadInOnePiece) {
  std::size_t pieces = 0;
  EXPECT_EQ(read({.parts = 4, .split_above = 4096}, &pieces), read({.parts = 1}));
  EXPECT_EQ(pieces, 1u);
}

// A repository read ahead in pieces gives every project the answer a plain read gives.
TEST_F(SplitStatus, PreparedCacheAnswersAsPlainReads) {
  StatusCache cache;
  auto prepared = prepare_repository_status(tmp.path().string(), cache, /*split_above_entries=*/0);
  for (const char* project : {"", "a", "a/b", "a-b", "lib", "docs", "docs2", "wt", "z", "we*rd[1]", "vendor", "build",
                              "newdir", "tool"}) {
    SCOPED_TRACE(project);
    const auto path = std::string(project).empty() ? tmp.path() : tmp / project;
    std::filesystem::create_directories(path);
    const auto plain = read_repository_status(path.string());
    const auto cached = read_repository_status(path.string(), cache);
    EXPECT_EQ(cached.branch, plain.branch);
    EXPECT_EQ(cached.summary.dirty, plain.summary.dirty);
    EXPECT_EQ(cached.summary.ahead, plain.summary.ahead);
    EXPECT_EQ(cached.summary.behind, plain.summary.behind);
  }
  EXPECT_FALSE(read_repository_status((tmp / "z").string(), cache).summary.dirty);
  EXPECT_TRUE(read_repository_status((tmp / "wt").string(), cache).summary.dirty);
}

}  // namespace
}  // namespace orlesk::git
