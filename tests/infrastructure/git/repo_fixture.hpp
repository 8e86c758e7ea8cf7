// Real repositories for the git tests: a bare "origin" in its own temp folder, clones of it,
// and commits made with the git program.
#pragma once

#include <filesystem>
#include <string>

#include "testing/fixtures.hpp"

namespace orlesk::git::testing {

using orlesk::testing::git_commit_all;
using orlesk::testing::git_init;
using orlesk::testing::sh_ok;
using orlesk::testing::shell_quote;
using orlesk::testing::TempDir;
using orlesk::testing::write_file;

// Sets the identity every commit in a clone needs.
inline void configure_identity(const std::filesystem::path& dir) {
  sh_ok("git config user.name Test && git config user.email test@example.com && git config commit.gpgsign false",
        dir);
}

// Writes `rel` under `dir` and commits everything.
inline void commit_file(const std::filesystem::path& dir, const std::string& rel, const std::string& text) {
  write_file(dir / rel, text);
  git_commit_all(dir, "change " + rel);
}

// Makes `n` commits on `branch` of origin from a scratch clone and pushes them.
inline void push_to_origin(const std::filesystem::path& origin, const std::string& branch, int n,
                           const std::string& tag = "remote") {
  TempDir scratch;
  auto clone = scratch / "clone";
  sh_ok("git clone -q " + shell_quote(origin.string()) + " " + shell_quote(clone.string()));
  configure_identity(clone);
  sh_ok("git checkout -q " + shell_quote(branch) + " 2>/dev/null || git checkout -q -b " + shell_quote(branch), clone);
  for (int i = 0; i < n; ++i) commit_file(clone, tag + "-" + std::to_string(i) + ".txt", std::to_string(i));
  sh_ok("git push -q origin " + shell_quote(branch), clone);
}

// A bare origin (in its own temp folder) holding main with one commit, and a clone of it whose
// main tracks origin/main. The clone also has origin/HEAD, as a real clone does.
class ClonedRepo {
 public:
  ClonedRepo() {
    sh_ok("git init -q --bare -b main " + shell_quote(origin().string()));
    auto seed = seed_dir_ / "seed";
    git_init(seed);
    commit_file(seed, "README.md", "hello\n");
    sh_ok("git push -q " + shell_quote(origin().string()) + " main", seed);
    sh_ok("git clone -q " + shell_quote(origin().string()) + " " + shell_quote(work().string()));
    configure_identity(work());
  }

  std::filesystem::path origin() const { return origin_dir_ / "origin.git"; }
  std::filesystem::path work() const { return work_dir_ / "work"; }
  std::string work_str() const { return work().string(); }

  // Runs a git command line in the clone.
  std::string git(const std::string& args) const { return sh_ok("git " + args, work()); }

 private:
  TempDir origin_dir_;
  TempDir seed_dir_;
  TempDir work_dir_;
};

}  // namespace orlesk::git::testing
