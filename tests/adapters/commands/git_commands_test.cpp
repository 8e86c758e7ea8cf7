// The git commands through the dispatcher: argument reading, JSON shapes, batched reads, and
// several task commands at once.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "adapters/commands/dispatcher.hpp"
#include "adapters/commands/families.hpp"
#include "infrastructure/git/repo_fixture.hpp"

namespace orlesk::commands {
namespace {

using namespace orlesk::git::testing;

class GitCommands : public ::testing::Test {
 protected:
  // Runs a command synchronously and returns its JSON text. A failed answer is a non-fatal failure
  // that names the command, and its json is still returned, so the comparison that follows fails
  // as well instead of aborting the test.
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
  // A folder that is not a repository gets a null branch and zero counts, not an error.
  EXPECT_EQ(ok("read_project_git", {{"path", plain.str()}}),
            R"({"branch":null,"status":{"dirty":false,"ahead":0,"behind":0}})");
  ClonedRepo repo;
  // This commit is not pushed, which gives ahead 1. The uncommitted b.txt makes dirty true.
  commit_file(repo.work(), "a.txt", "1");
  write_file(repo.work() / "b.txt", "x");
  EXPECT_EQ(ok("read_project_git", {{"path", repo.work_str()}}),
            R"({"branch":"main","status":{"dirty":true,"ahead":1,"behind":0}})");
  // A path of the wrong JSON type fails the whole call.
  EXPECT_FALSE(dispatcher.call("read_project_git", {{"path", 3}}).ok);
}

// One call, one answer per folder in the order asked: a folder that cannot be read has its own
// error and the others are read all the same.
TEST_F(GitCommands, ReadProjectsGitAnswersEachFolder) {
  TempDir plain;
  ClonedRepo clean;
  ClonedRepo dirty;
  write_file(dirty.work() / "new.txt", "x");
  // Two projects of one repository: the change below web/ is web's alone.
  ClonedRepo mono;
  commit_file(mono.work(), "api/main.go", "x");
  commit_file(mono.work(), "web/app.ts", "x");
  write_file(mono.work() / "web" / "app.ts", "changed");
  const std::string gone = (plain / "gone").string();
  // This is a JSON string with an embedded NUL byte. It is answered like the number 7: it gets a
  // folder-path error, and its path comes back null.
  const std::string nul = clean.work_str() + std::string(1, '\0') + "/x";

  // The eight entries cover a dirty repository, a missing folder, a clean repository, a plain
  // folder, a non-string, a NUL-containing string and two subfolders of one repository. Each kind
  // of answer is then checked by position.
  const Json paths = {dirty.work_str(), gone, clean.work_str(), plain.str(), 7, nul,
                      (mono.work() / "api").string(), (mono.work() / "web").string()};
  const Json answers = Json::parse(ok("read_projects_git", {{"paths", paths}}));
  ASSERT_EQ(answers.size(), paths.size());
  const auto info = [](const char* branch, bool dirty, int ahead) {
    return Json{{"branch", branch ? Json(branch) : Json(nullptr)},
                {"status", {{"dirty", dirty}, {"ahead", ahead}, {"behind", 0}}}};
  };
  struct Expected {
    Json info;         // null when the item has an error
    const char* error;  // the start of its error, else nullptr
  };
  // Both mono subfolders show ahead 2 from the two unpushed commits, but only web is dirty,
  // because only the change under web/ counts for it. The missing folder's error begins with its
  // own path.
  const Expected expected[] = {
      {info("main", true, 0), nullptr},
      {nullptr, gone.c_str()},
      {info("main", false, 0), nullptr},
      {info(nullptr, false, 0), nullptr},
      {nullptr, "expected a folder path"},
      {nullptr, "expected a folder path"},
      {info("main", false, 2), nullptr},
      {info("main", true, 2), nullptr},
  };
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(i);
    const Json& a = answers[i];
    EXPECT_EQ(a["info"], expected[i].info);
    if (expected[i].error) {
      ASSERT_TRUE(a["error"].is_string());
      // Calling rfind with position 0 and comparing to 0 is a starts-with test.
      EXPECT_EQ(a["error"].get<std::string>().rfind(expected[i].error, 0), 0u) << a["error"];
    } else {
      EXPECT_TRUE(a["error"].is_null()) << a["error"];
    }
    // The path is echoed for string entries, but the number and the NUL string (index 5) answer
    // null.
    EXPECT_EQ(a["path"], paths[i].is_string() && i != 5 ? paths[i] : Json(nullptr));
  }
  // The answer's members in their order.
  EXPECT_EQ(answers[0].dump(),
            R"({"path":)" + Json(dirty.work_str()).dump() +
                R"(,"info":{"branch":"main","status":{"dirty":true,"ahead":0,"behind":0}},"error":null})");
  // An empty list answers an empty array, not an error.
  EXPECT_EQ(ok("read_projects_git", {{"paths", Json::array()}}), "[]");
}

TEST_F(GitCommands, ReadProjectsGitRefusesBadArgumentsAndTooManyFolders) {
  // A missing, null, string or object value of paths fails the whole call, unlike a bad item
  // inside a list, which fails alone.
  const Json bad[] = {Json::object(), Json{{"paths", nullptr}}, Json{{"paths", "/a"}}, Json{{"paths", {{"p", "/a"}}}}};
  for (const Json& args : bad) {
    auto answer = dispatcher.call("read_projects_git", args);
    EXPECT_FALSE(answer.ok) << args;
    EXPECT_EQ(answer.error.rfind("invalid args `paths` for command `read_projects_git`", 0), 0u) << answer.error;
  }
  TempDir plain;
  Json at_most = Json::array();
  // Exactly kMaxGitBatch paths are accepted. One more refuses the whole call, and the message
  // names the limit and the count given.
  for (std::size_t i = 0; i < kMaxGitBatch; ++i) at_most.push_back(plain.str());
  EXPECT_EQ(Json::parse(ok("read_projects_git", {{"paths", at_most}})).size(), kMaxGitBatch);
  at_most.push_back(plain.str());
  auto over = dispatcher.call("read_projects_git", {{"paths", at_most}});
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.error, "read_projects_git reads at most " + std::to_string(kMaxGitBatch) + " folders per call, not " +
                            std::to_string(kMaxGitBatch + 1));
}

TEST_F(GitCommands, ListGitBranches) {
  TempDir plain;
  // Outside a repository the answer has empty lists and a null current and root.
  EXPECT_EQ(ok("list_git_branches", {{"path", plain.str()}}), R"({"local":[],"remote":[],"current":null,"root":null})");
  ClonedRepo repo;
  commit_file(repo.work(), "services/api/main.go", "x");
  // Asked from a subfolder, root is the repository's top folder, and remote main comes from the
  // clone's origin.
  EXPECT_EQ(ok("list_git_branches", {{"path", (repo.work() / "services" / "api").string()}}),
            Json({{"local", {"main"}}, {"remote", {"main"}}, {"current", "main"}, {"root", repo.work_str()}}).dump());
}

TEST_F(GitCommands, PlanAndSwitch) {
  ClonedRepo repo;
  push_to_origin(repo.origin(), "feature/login", 1);
  // With fetch true, a branch that exists only on origin plans as track_remote.
  EXPECT_EQ(ok("plan_branch_switch", {{"path", repo.work_str()}, {"branch", "feature/login"}, {"fetch", true}}),
            R"({"plan":{"kind":"track_remote"},"fetch_error":null,"current_branch":"main","repo_root":")" +
                repo.work_str() + R"("})");
  // fetch has no default, so leaving it out fails the call.
  EXPECT_FALSE(dispatcher.call("plan_branch_switch", {{"path", repo.work_str()}, {"branch", "x"}}).ok)
      << "fetch is required";

  // A missing base and a null base are the same.
  const char* choose = R"({"kind":"failed","message":"Choose a base branch"})";
  // Creating an unknown branch with no base is a failed result inside a successful answer. A base
  // of the wrong type (the number 1) is a call error instead.
  EXPECT_EQ(ok("switch_branch", {{"path", repo.work_str()}, {"branch", "new"}}), choose);
  EXPECT_EQ(ok("switch_branch", {{"path", repo.work_str()}, {"branch", "new"}, {"base", nullptr}}), choose);
  EXPECT_FALSE(dispatcher.call("switch_branch", {{"path", repo.work_str()}, {"branch", "new"}, {"base", 1}}).ok);

  // A branch that exists on the remote is created tracking it, even with a null base.
  EXPECT_EQ(ok("switch_branch", {{"path", repo.work_str()}, {"branch", "feature/login"}, {"base", nullptr}}),
            R"({"kind":"created","branch":"feature/login","tracked":true})");
  // An untracked file makes the tree dirty, so switching back to main is skipped rather than
  // failed.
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
    // The callback holds the promise through a shared_ptr, so the promise lives as long as the
    // dispatcher keeps the callback, whatever thread calls it.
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
  // The planning calls left each repository on main, so each switch here creates release tracking
  // origin.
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
