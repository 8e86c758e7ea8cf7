// Terminal sessions end to end: real pseudo terminals, a real /bin/sh, a capturing handle.
#include "infrastructure/pty_manager/sessions.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "app/app_state.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::pty_manager {
namespace {

using namespace std::chrono_literals;
using orlesk::testing::TempDir;

struct Event {
  std::string name;
  Json payload;
};

// Records every event; tests wait for the one they expect.
class CapturingHandle final : public host::AppHandle {
 public:
  void emit(std::string_view event, const Json& payload) noexcept override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), payload});
    changed_.notify_all();
  }
  Status open_window(const host::WindowRequest&) override { return make_error("no windows here"); }

  // Waits (up to `limit`) until `done` holds for the events so far.
  bool wait_for(const std::function<bool(const std::vector<Event>&)>& done, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(events_); });
  }
  // All "pty-output" text of `session` so far.
  std::string output(const std::string& session) {
    std::lock_guard lock(mutex_);
    return output_locked(session);
  }
  bool wait_for_output(const std::string& session, const std::string& needle, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit,
                             [&] { return output_locked(session).find(needle) != std::string::npos; });
  }
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::string output_locked(const std::string& session) {
    std::string text;
    for (const auto& e : events_) {
      if (e.name == "pty-output" && e.payload["project_id"] == session) text += e.payload["data"].get<std::string>();
    }
    return text;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

class SessionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* shell = std::getenv("SHELL");
    saved_shell_ = shell ? std::optional<std::string>(shell) : std::nullopt;
    ::setenv("SHELL", "/bin/sh", 1);  // a plain shell: no user start-up files in the output
  }
  void TearDown() override {
    if (saved_shell_) ::setenv("SHELL", saved_shell_->c_str(), 1);
    else ::unsetenv("SHELL");
  }

  StartRequest request(const std::string& id, const std::string& command, std::uint16_t preferred) {
    return {.session_id = id, .project_name = "Web " + id, .type = ProjectType::kNode, .command = command,
            .path = dir.str(), .preferred = preferred};
  }

  // Declared before the state: readers are shut out before the handle goes away.
  CapturingHandle handle;
  app::AppState state;
  SessionServices services{handle, state.pty_state, state.running, state.ports};
  TempDir dir;
  std::optional<std::string> saved_shell_;
};

// A port with nothing listening on it and the next one free as well.
std::uint16_t free_port() {
  for (;;) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::address_v4::loopback(), 0});
    std::uint16_t port = acceptor.local_endpoint().port();
    acceptor.close();
    if (port < 65000 && !ports::probe_port(port) && !ports::probe_port(port + 1)) return port;
  }
}

TEST_F(SessionsTest, TypedCommandsRunInTheShell) {
  ASSERT_TRUE(open_session_shell(services, "web", dir.str()));
  ASSERT_TRUE(write_session(state.pty_state, "web", "echo hel''lo-$((6*7))\r"));
  EXPECT_TRUE(handle.wait_for_output("web", "hello-42")) << handle.output("web");
  // Output events carry the session id and text only.
  auto first = handle.events().front();
  EXPECT_EQ(first.name, "pty-output");
  EXPECT_EQ(first.payload.size(), 2u);
  EXPECT_EQ(first.payload.begin().key(), "project_id");
}

TEST_F(SessionsTest, SecondOpenKeepsTheFirstShellAndFolder) {
  TempDir other;
  ASSERT_TRUE(open_session_shell(services, "web", dir.str()));
  ASSERT_TRUE(open_session_shell(services, "web", other.str()));
  ASSERT_TRUE(write_session(state.pty_state, "web", "pwd; echo pwd-$((1+1))\r"));
  ASSERT_TRUE(handle.wait_for_output("web", "pwd-2"));
  std::string text = handle.output("web");
  EXPECT_NE(text.find(dir.str()), std::string::npos) << text;
  EXPECT_EQ(text.find(other.str()), std::string::npos) << text;
}

TEST_F(SessionsTest, ResizeReachesTheShell) {
  ASSERT_TRUE(open_session_shell(services, "web", dir.str()));
  ASSERT_TRUE(resize_session(state.pty_state, "web", {.rows = 40, .cols = 100}));
  ASSERT_TRUE(write_session(state.pty_state, "web", "stty size\r"));
  EXPECT_TRUE(handle.wait_for_output("web", "40 100")) << handle.output("web");
  EXPECT_TRUE(resize_session(state.pty_state, "web", {.rows = 0, .cols = 0}));  // passed on unchanged
}

TEST_F(SessionsTest, FinishedMarkEndsTheRunWithItsExitCode) {
  std::uint16_t port = free_port();
  // A "D" before the "C" (a prompt's own mark) is ignored; the "D" after it ends the run.
  std::string command = "printf 'a\\033]133;D;7\\007b\\033]133;C\\033\\\\c'; sleep 0.2; printf 'x\\033]133;D;3\\007y'";
  auto record = start_project(services, request("web", command, port));
  ASSERT_TRUE(record) << record.error().message;
  EXPECT_EQ(record->port, port);
  EXPECT_FALSE(record->moved);
  EXPECT_EQ(record->command, command);
  EXPECT_EQ(state.ports.list().size(), 1u);

  ASSERT_TRUE(handle.wait_for([](const std::vector<Event>& events) {
    return std::any_of(events.begin(), events.end(), [](const Event& e) { return e.name == "project-exited"; });
  })) << handle.output("web");
  auto events = handle.events();
  std::vector<Event> exits;
  for (const auto& e : events) {
    if (e.name == "project-exited") exits.push_back(e);
  }
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0].payload.dump(), "{\"project_id\":\"web\",\"exit_code\":3}");
  EXPECT_TRUE(state.ports.list().empty());
  EXPECT_EQ(state.running.started("web"), std::nullopt);
  // The marks never reach the window; the text around them does, in order.
  std::string text = handle.output("web");
  EXPECT_EQ(text.find("\x1b]133;"), std::string::npos);
  EXPECT_NE(text.find("abc"), std::string::npos) << text;
  EXPECT_NE(text.find("xy"), std::string::npos) << text;
  // The exit event follows the output of its own chunk.
  EXPECT_EQ(events.back().name, "project-exited");
}

TEST_F(SessionsTest, StartTypesCtrlUTheCommandAndOneCarriageReturn) {
  // With echo off, the shell's input shows up verbatim through `od`.
  ASSERT_TRUE(open_session_shell(services, "web", dir.str()));
  ASSERT_TRUE(write_session(state.pty_state, "web", "stty raw -echo; od -An -c -N 16; stty sane\r"));
  std::this_thread::sleep_for(300ms);
  auto record = start_project(services, request("web", "  npm run build \n", 3000));
  ASSERT_TRUE(record) << record.error().message;
  EXPECT_EQ(record->command, "npm run build");
  // The byte after the carriage return is our own marker, not a line feed.
  ASSERT_TRUE(write_session(state.pty_state, "web", "Z"));
  EXPECT_TRUE(handle.wait_for_output("web", "025   n   p   m       r   u   n       b   u   i   l   d  \\r   Z"))
      << handle.output("web");
  EXPECT_TRUE(state.ports.list().empty());  // not a server command: nothing booked
}

TEST_F(SessionsTest, StopInterruptsTheCommandAndTheShellStaysUsable) {
  std::uint16_t port = free_port();
  auto record = start_project(services, request("web", "sleep 30", port));
  ASSERT_TRUE(record) << record.error().message;
  std::this_thread::sleep_for(300ms);
  auto stopped_at = std::chrono::steady_clock::now();
  ASSERT_TRUE(stop_project(state.pty_state, state.ports, state.running, "web"));
  EXPECT_TRUE(state.ports.list().empty());
  EXPECT_EQ(state.running.started("web"), std::nullopt);
  ASSERT_TRUE(write_session(state.pty_state, "web", "echo still-$((1+1))\r"));
  EXPECT_TRUE(handle.wait_for_output("web", "still-2", 10s)) << handle.output("web");
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 10s);  // long before the sleep would end
}

TEST_F(SessionsTest, TwoSessionsNeverShareAPort) {
  std::uint16_t port = free_port();
  auto first = start_project(services, request("web::a", "npm run dev", port));
  auto second = start_project(services, request("web::b", "npm run dev", port));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->port, port);
  EXPECT_EQ(second->port, port + 1);
  EXPECT_TRUE(second->moved);
  EXPECT_EQ(second->command, "PORT=" + std::to_string(port + 1) + " npm run dev");
  // A restart of the same session finds its own port free again.
  auto again = start_project(services, request("web::a", "npm run dev", port));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->port, port);
}

TEST_F(SessionsTest, FailedStartLeavesNoRecordAndNoRun) {
  std::uint16_t port = free_port();
  ASSERT_TRUE(start_project(services, request("other", "npm run dev", port)));
  StartRequest bad = request("web", "npm run dev", port);
  bad.path = (dir / "missing").string();
  auto record = start_project(services, bad);
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error().message, bad.path + ": " + std::strerror(ENOENT));
  auto listed = state.ports.list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].session_id, "other");
  EXPECT_EQ(state.running.started("web"), std::nullopt);
  EXPECT_FALSE(state.pty_state.contains("web"));
}

TEST_F(SessionsTest, AShellThatCannotStartIsAnErrorWithTheSystemsText) {
  auto missing_folder = open_session_shell(services, "a", (dir / "nope").string());
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error().message, (dir / "nope").string() + ": " + std::strerror(ENOENT));

  ::setenv("SHELL", "/nonexistent", 1);
  auto missing_shell = open_session_shell(services, "b", dir.str());
  ASSERT_FALSE(missing_shell);
  EXPECT_EQ(missing_shell.error().message, std::strerror(ENOENT));
  EXPECT_FALSE(state.pty_state.contains("a"));
  EXPECT_FALSE(state.pty_state.contains("b"));
}

TEST_F(SessionsTest, AShellThatExitedIsReplacedByTheNextOpen) {
  ASSERT_TRUE(open_session_shell(services, "web", dir.str()));
  ASSERT_TRUE(write_session(state.pty_state, "web", "exit\r"));
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (state.pty_state.contains("web") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_FALSE(state.pty_state.contains("web")) << "the ended shell's session was kept";

  auto record = start_project(services, request("web", "echo fresh-$((2*21))", 3000));
  ASSERT_TRUE(record) << record.error().message;
  EXPECT_TRUE(handle.wait_for_output("web", "fresh-42")) << handle.output("web");
}

TEST_F(SessionsTest, UnknownSessionsSucceedWithoutEffect) {
  {
    auto booking = state.ports.book();
    ports::PortRecord r;
    r.session_id = "ghost";
    r.port = 1;
    booking.insert(r);
  }
  state.running.register_run("ghost");
  EXPECT_TRUE(write_session(state.pty_state, "ghost", "x"));
  EXPECT_TRUE(resize_session(state.pty_state, "ghost", {.rows = 24, .cols = 80}));
  EXPECT_TRUE(stop_project(state.pty_state, state.ports, state.running, "ghost"));
  EXPECT_TRUE(state.ports.list().empty());
  EXPECT_EQ(state.running.started("ghost"), std::nullopt);
}

TEST(PtyStateTest, AnOldReaderNeverRemovesANewerEntry) {
  PtyState pty;
  auto a = platform::Pty::open({.rows = 24, .cols = 80});
  auto b = platform::Pty::open({.rows = 24, .cols = 80});
  ASSERT_TRUE(a && b);
  auto first = pty.insert("web", platform::FileHandle(), std::move(*a));
  auto second = pty.insert("web", platform::FileHandle(), std::move(*b));
  EXPECT_NE(first, second);
  EXPECT_FALSE(pty.remove_if_current("web", first));
  EXPECT_TRUE(pty.contains("web"));
  EXPECT_TRUE(pty.remove_if_current("web", second));
  EXPECT_FALSE(pty.contains("web"));
}

}  // namespace
}  // namespace orlesk::pty_manager
