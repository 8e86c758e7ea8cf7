// The dispatcher's lanes with real parts: typing into a real session is answered while git
// reads (single and batched) and a scan of a real repository are still queued and running.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adapters/commands/dispatcher.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::commands {
namespace {

using namespace std::chrono_literals;

// Keeps the terminal's output.
class OutputHandle final : public host::AppHandle {
 public:
  void emit(std::string_view event, const Json& payload) noexcept override {
    if (event != "pty-output") return;
    std::lock_guard lock(mutex_);
    output_ += payload["data"].get<std::string>();
    changed_.notify_all();
  }
  Status open_window(const host::WindowRequest&) override { return make_error("no windows here"); }
  std::string output() {
    std::lock_guard lock(mutex_);
    return output_;
  }
  bool wait_for(const std::string& needle) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 15s, [&] { return output_.find(needle) != std::string::npos; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
};

class Lanes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* shell = std::getenv("SHELL")) saved_shell_ = shell;
    ::setenv("SHELL", "/bin/sh", 1);  // a plain shell: no user start-up files
  }
  void TearDown() override {
    state.pty_state.end_all_processes();
    if (saved_shell_) ::setenv("SHELL", saved_shell_->c_str(), 1);
    else ::unsetenv("SHELL");
  }

  std::optional<std::string> saved_shell_;
  app::AppState state;
  OutputHandle handle;
};

TEST_F(Lanes, TypingIsAnsweredWhileSlowGitReadsAreInFlight) {
  testing::TempDir tmp;
  // A repository large enough that each read takes a while: 40 projects of 100 files.
  const auto repo = tmp / "mono";
  testing::git_init(repo);
  for (int p = 0; p < 40; ++p) {
    const auto project = repo / ("app" + std::to_string(p));
    testing::write_file(project / "package.json", R"({"scripts":{"dev":"vite"}})");
    for (int f = 0; f < 100; ++f) testing::write_file(project / "src" / ("f" + std::to_string(f) + ".ts"), "x");
  }
  testing::git_commit_all(repo, "init");
  testing::write_file(repo / "app7" / "untracked.txt", "y");

  // One slow command at a time, so that the reads are worked through for long.
  Dispatcher dispatcher(state, handle, 8, 1);
  for (const char* id : {"s", "t"}) {
    auto opened = dispatcher.call("open_shell", {{"projectId", id}, {"path", tmp.str()}});
    ASSERT_TRUE(opened.ok) << opened.error;
  }

  constexpr int kSlow = 42;
  std::atomic<int> slow_answered{0};
  std::atomic<int> slow_failed{0};
  auto count = [&](Answer answer) {
    if (!answer.ok) ++slow_failed;
    ++slow_answered;
  };
  dispatcher.dispatch("scan_folder", {{"path", repo.string()}}, count);
  Json batch = Json::array();
  for (int i = 1; i < 41; ++i) {
    const auto project = (repo / ("app" + std::to_string(i))).string();
    dispatcher.dispatch("read_project_git", {{"path", project}}, count);
    batch.push_back(project);
  }
  dispatcher.dispatch("read_projects_git", {{"paths", batch}}, count);

  // A Stop (of another session: its Ctrl-C would discard a line the shell has not read yet), a
  // resize and a keystroke, each answered with slow work still waiting.
  struct Quick {
    const char* name;
    Json args;
  } quick[] = {
      {"stop_project", {{"projectId", "t"}}},
      {"resize_pty", {{"projectId", "s"}, {"cols", 100}, {"rows", 30}}},
      {"write_to_pty", {{"projectId", "s"}, {"data", "echo typed-$((6*7))\r"}}},
  };
  for (const auto& q : quick) {
    std::promise<std::pair<Answer, int>> answered;
    dispatcher.dispatch(q.name, q.args, [&](Answer answer) { answered.set_value({std::move(answer), slow_answered.load()}); });
    auto [answer, slow_done] = answered.get_future().get();
    EXPECT_TRUE(answer.ok) << q.name << ": " << answer.error;
    EXPECT_LT(slow_done, kSlow) << q.name << " waited for every slow command";
  }
  EXPECT_TRUE(handle.wait_for("typed-42")) << "the keystrokes reached the shell: " << handle.output();

  EXPECT_TRUE(testing::wait_until([&] { return slow_answered == kSlow; }, 60s));
  EXPECT_EQ(slow_failed.load(), 0);
}

TEST_F(Lanes, AScanIsTakenBeforeQueuedBackgroundGitRefreshes) {
  testing::TempDir tmp;
  Json batch = Json::array();
  for (int i = 0; i < 20; ++i) {
    const auto repo = tmp / ("svc" + std::to_string(i));
    testing::write_file(repo / "package.json", R"({"scripts":{"dev":"vite"}})");
    testing::git_init(repo);
    testing::git_commit_all(repo, "init");
    batch.push_back(repo.string());
  }

  // One slow place: the refreshes queue behind each other, and the scan comes last.
  Dispatcher dispatcher(state, handle, 8, 1);
  std::mutex mutex;
  std::vector<std::string> order;
  std::atomic<int> answered{0};
  auto record = [&](std::string name) {
    return [&, name](Answer answer) {
      EXPECT_TRUE(answer.ok) << name << ": " << answer.error;
      std::lock_guard lock(mutex);
      order.push_back(name);
      ++answered;
    };
  };
  for (int i = 0; i < 4; ++i) dispatcher.dispatch("read_projects_git", {{"paths", batch}}, record("refresh"));
  dispatcher.dispatch("scan_folder", {{"path", tmp.str()}}, record("scan"));

  ASSERT_TRUE(testing::wait_until([&] { return answered == 5; }, 60s));
  // At most the refresh already running goes first.
  const auto scan_at = std::find(order.begin(), order.end(), "scan") - order.begin();
  EXPECT_LE(scan_at, 1) << "the scan waited behind queued refreshes";
}

}  // namespace
}  // namespace orlesk::commands
