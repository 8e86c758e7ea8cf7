// The host core with real sessions: events to every page, window requests, the
// shell-integration folder under the data folder, and the end of every session process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "hosts/bridge/host_core.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::bridge {
namespace {

using namespace std::chrono_literals;
using orlesk::testing::session_members;
namespace fs = std::filesystem;

// The texts of everything written to a page so far.
std::vector<std::string> drain(Outbox& outbox) {
  std::vector<std::string> texts;
  std::vector<Message> batch;
  std::string scratch;
  while (outbox.take(batch)) {
    texts.emplace_back(batch_text(batch, scratch));
    outbox.written(batch);
  }
  return texts;
}

HostOptions test_options(const fs::path& data_dir) {
  return {.data_dir = data_dir, .owns_process = false, .command_threads = 2};
}

TEST(HostCore, EventsReachEveryPageAndWindowRequestsGoToTheHostOrToThePages) {
  testing::TempDir dir;
  HostCore core(test_options(dir / "data"));
  auto a = core.pages().open({.wake = [] {}, .drop = [] {}});
  auto b = core.pages().open({.wake = [] {}, .drop = [] {}});
  core.handle().emit("pty-output", {{"project_id", "web"}, {"data", "hi"}});
  const std::string event = R"({"event":"pty-output","payload":{"project_id":"web","data":"hi"}})";
  EXPECT_EQ(drain(*a), std::vector<std::string>{event});
  EXPECT_EQ(drain(*b), std::vector<std::string>{event});

  ASSERT_TRUE(core.handle().open_window({.label = "doc-web", .title = "Docs", .url = "http://localhost:8080/"}));
  EXPECT_EQ(drain(*a), std::vector<std::string>{
                           R"({"event":"plugin:window|open","payload":{"label":"doc-web","title":"Docs","url":"http://localhost:8080/","width":1180,"height":780}})"});

  std::vector<std::string> opened;
  auto options = test_options(dir / "data");
  options.open_window = [&opened](const host::WindowRequest& request) -> Status {
    opened.push_back(request.label);
    return {};
  };
  HostCore window(std::move(options));
  auto page = window.pages().open({.wake = [] {}, .drop = [] {}});
  ASSERT_TRUE(window.handle().open_window({.label = "doc-api", .title = "API", .url = "http://localhost:8081/"}));
  EXPECT_EQ(opened, std::vector<std::string>{"doc-api"});
  EXPECT_TRUE(drain(*page).empty());
}

// With bash as the shell: its start-up file is kept under the data folder (so runs end with
// their codes), and the end of the core leaves no process of the session: not one in the
// background, not a nohup run, not one that ignores SIGTERM. A call after the end began is
// refused.
// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(HostCore, TheShellGetsItsMarksAndTheEndLeavesNoSessionProcess) {
  testing::TempDir dir;
  ScopedEnv shell_env("SHELL", "/bin/bash");
  ScopedEnv home("HOME", dir.str());  // no start-up file of the user's
  int shell = -1;
  {
    HostCore core(test_options(dir / "data"));
    auto opened = core.dispatcher().call("open_shell", {{"projectId", "s"}, {"path", dir.str()}});
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_TRUE(fs::exists(dir / "data" / "shell-integration" / "bashrc"));
    const std::string pid_file = (dir / "shell.pid").string();
    core.dispatcher().call("write_to_pty",
                           {{"projectId", "s"},
                            {"data", "echo $$ > " + testing::shell_quote(pid_file) +
                                         "; sleep 1000 & nohup sleep 1000 >/dev/null 2>&1 & "
                                         "sh -c 'trap \"\" TERM; exec sleep 1000' &\n"}});
    for (int i = 0; i < 500 && (shell < 0 || session_members(shell).size() < 4); ++i) {
      std::this_thread::sleep_for(20ms);
      std::ifstream in(pid_file);
      if (in >> shell) continue;
      shell = -1;
    }
    ASSERT_GT(shell, 0);
    ASSERT_GE(session_members(shell).size(), 4u);

    core.end_sessions();
    for (int i = 0; i < 250 && !session_members(shell).empty(); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(session_members(shell).empty());
    std::promise<std::string> answer;
    core.calls().receive(R"({"id":1,"cmd":"open_shell","args":{"projectId":"t","path":"/"}})",
                         [&answer](std::string text) { answer.set_value(text); });
    EXPECT_EQ(answer.get_future().get(), R"({"id":1,"err":"Orlesk is ending"})");
  }
}

// A data folder that cannot be ours is named in the core's refusal, and no shell is pointed at
// start-up files there: whoever owns the folder could change them.
TEST(HostCore, ARefusedDataFolderIsNamedAndNoShellReadsFromIt) {
  testing::TempDir dir;
  ScopedEnv shell_env("SHELL", "/bin/bash");
  ScopedEnv home("HOME", dir.str());
  const fs::path data = dir / "data";
  fs::create_directory(data);
  fs::permissions(data, fs::perms(0777));
  if (::chown(data.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a folder to another user here";
  HostCore core(test_options(data));
  ASSERT_FALSE(core.data_dir_ready());
  EXPECT_EQ(core.data_dir_ready().error().message,
            "Cannot use the data folder: " + data.string() + ": writable by other users (mode 0777) and not ours");
  auto opened = core.dispatcher().call("open_shell", {{"projectId", "s"}, {"path", dir.str()}});
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_FALSE(fs::exists(data / "shell-integration"));
}

}  // namespace
}  // namespace orlesk::bridge
