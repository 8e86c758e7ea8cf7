// The four git commands through the dispatcher: argument reading, JSON shapes, and several
// task commands at once.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "adapters/commands/dispatcher.hpp"
#include "infrastructure/git/repo_fixture.hpp"

namespace orlesk::commands {
namespace {

using namespace orlesk::git::testing;

class GitCommands : public ::testing::Test {
 protected:
  std::string ok(const std::string& name, const Json& args) {
    auto answer = dispatcher.call(name, args);
    EXPECT_TRUE(answer.ok) << name << ": " << answer.error;
    return answer.json;
  }

  app::AppState state;
  host::NullAppHandle handle;
  Dispatcher dispatcher{state, handle, 4};
};

TEST_F(GitCommands, ReadProjectGit) {
  TempDir plain;
  EXPECT_EQ(ok("read_project_git", {{"path", plain.str()}}),
            R"({"branch":null,"status":{"dirty":false,"ahead":0,"behind":0}})");
  ClonedRepo repo;
  commit_file(repo.work(), "a.txt", "1");
  write_file(repo.work() / "b.txt", "x");
  EXPECT_EQ(ok("read_project_git", {{"path", repo.work_str()}}),
            R"({"branch":"main","status":{"dirty":true,"ahead":1,"behind":0}})");
  EXPECT_FALSE(dispatcher.call("read_project_git", {{"path", 3}}).ok);
}

TEST_F(GitCommands, ListGitBranches) {
  TempDir plain;
  EXPECT_EQ(ok("list_git_branches", {{"path", plain.str()}}), R"({"local":[],"remote":[],"current":null,"root":null})");
  ClonedRepo repo;
  commit_file(repo.work(), "services/api/main.go", "x");
  EXPECT_EQ(ok("list_git_branches", {{"path", (repo.work() / "services" / "api").string()}}),
            Json({{"local", {"main"}}, {"remote", {"main"}}, {"current", "main"}, {"root", repo.work_str()}}).dump());
}

TEST_F(GitCommands, PlanAndSwitch) {
  ClonedRepo repo;
  push_to_origin(repo.origin(), "feature/login", 1);
  EXPECT_EQ(ok("plan_branch_switch", {{"path", repo.work_str()}, {"branch", "feature/login"}, {"fetch", true}}),
            R"({"plan":{"kind":"track_remote"},"fetch_error":null,"current_branch":"main","repo_root":")" +
                repo.work_str() + R"("})");
  EXPECT_FALSE(dispatcher.call("plan_branch_switch", {{"path", repo.work_str()}, {"branch", "x"}}).ok)
      << "fetch is required";

  // A missing base and a null base are the same.
  const char* choose = R"({"kind":"failed","message":"Choose a base branch"})";
  EXPECT_EQ(ok("switch_branch", {{"path", repo.work_str()}, {"branch", "new"}}), choose);
  EXPECT_EQ(ok("switch_branch", {{"path", repo.work_str()}, {"branch", "new"}, {"base", nullptr}}), choose);
  EXPECT_FALSE(dispatcher.call("switch_branch", {{"path", repo.work_str()}, {"branch", "new"}, {"base", 1}}).ok);

  EXPECT_EQ(ok("switch_branch", {{"path", repo.work_str()}, {"branch", "feature/login"}, {"base", nullptr}}),
            R"({"kind":"created","branch":"feature/login","tracked":true})");
  write_file(repo.work() / "dirty.txt", "x");
  EXPECT_EQ(ok("switch_branch", {{"path", repo.work_str()}, {"branch", "main"}}),
            R"({"kind":"skipped","reason":"uncommitted_changes"})");
}

TEST_F(GitCommands, SeveralSwitchesRunAtOnce) {
  std::vector<std::unique_ptr<ClonedRepo>> repos;
  for (int i = 0; i < 6; ++i) {
    repos.push_back(std::make_unique<ClonedRepo>());
    push_to_origin(repos.back()->origin(), "release", 1);
  }
  std::vector<std::future<Answer>> answers;
  for (const auto& repo : repos) {
    auto promise = std::make_shared<std::promise<Answer>>();
    answers.push_back(promise->get_future());
    dispatcher.dispatch("plan_branch_switch", {{"path", repo->work_str()}, {"branch", "release"}, {"fetch", true}},
                        [promise](Answer a) { promise->set_value(std::move(a)); });
  }
  for (auto& f : answers) {
    auto a = f.get();
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(Json::parse(a.json)["plan"]["kind"], "track_remote");
  }
  answers.clear();
  for (const auto& repo : repos) {
    auto promise = std::make_shared<std::promise<Answer>>();
    answers.push_back(promise->get_future());
    dispatcher.dispatch("switch_branch", {{"path", repo->work_str()}, {"branch", "release"}},
                        [promise](Answer a) { promise->set_value(std::move(a)); });
  }
  for (auto& f : answers) EXPECT_EQ(f.get().json, R"({"kind":"created","branch":"release","tracked":true})");
}

}  // namespace
}  // namespace orlesk::commands
