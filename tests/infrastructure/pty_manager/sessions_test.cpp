// Terminal sessions end to end: real pseudo terminals, a real /bin/sh, a capturing handle.
#include "infrastructure/pty_manager/sessions.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "app/app_state.hpp"
#include "infrastructure/pty_manager/detail/shell_readiness.hpp"
#include "platform/process_tree.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::pty_manager {
namespace {

using namespace std::chrono_literals;
using orlesk::testing::TempDir;
using orlesk::testing::wait_until;
using orlesk::testing::session_members;
using orlesk::testing::kPortServerScript;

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

// A port with nothing listening on it and the next two free as well.
std::uint16_t free_port() {
  for (;;) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::address_v4::loopback(), 0});
    std::uint16_t port = acceptor.local_endpoint().port();
    acceptor.close();
    if (port < 65000 && !ports::probe_port(port) && !ports::probe_port(port + 1) && !ports::probe_port(port + 2)) return port;
  }
}

// Servers as dev scripts start them: in the background of their script, in a session of their
// own, ignoring every polite signal, under nohup, and detached by a subshell. Each writes its
// process id into "<form>.pid" once it listens on its port.
struct ServerForm {
  const char* name;
  const char* script;  // "$S": the server
};
constexpr ServerForm kServerForms[] = {
    {"background", "$S & sleep 1000"},
    {"setsid", "setsid -f $S; sleep 1000"},
    {"stubborn", "trap \"\" HUP TERM INT; $S"},
    {"nohup", "nohup $S >/dev/null 2>&1 & sleep 1000"},
    {"subshell", "($S &); sleep 1000"},
};

struct StartedServer {
  std::string session_id;
  std::uint16_t port;
  int pid;
};

bool gone(int pid) { return !platform::process_started(pid); }

class SessionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"SHELL", "HOME", "ORLESK_SHELL_INTEGRATION"}) {
      const char* value = std::getenv(name);
      saved_env_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("SHELL", "/bin/sh", 1);  // a plain shell: no user start-up files in the output
    ::setenv("HOME", home.str().c_str(), 1);  // a shell's user files are the test's own
    ::unsetenv("ORLESK_SHELL_INTEGRATION");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_env_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

  // The session id of `id`'s shell, as the shell itself tells (its process id), followed by
  // `then` on the same line. The session must be open.
  int shell_session(PtyState& pty, const std::string& id, const std::string& then = "") {
    EXPECT_TRUE(write_session(pty, id, "echo \"s\"\"id=$$=\"" + then + "\r"));
    std::string text;
    EXPECT_TRUE(handle.wait_for([&](const std::vector<Event>& events) {
      text.clear();
      for (const auto& e : events) {
        if (e.name == "pty-output" && e.payload["project_id"] == id) text += e.payload["data"].get<std::string>();
      }
      auto at = text.find("sid=");
      return at != std::string::npos && text.find('=', at + 4) != std::string::npos;
    })) << handle.output(id);
    auto at = text.find("sid=");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 4);
  }

  // Starts `command` in session `id` and waits for its "project-exited": its payload, or null.
  // The run's port is released by then.
  Json run_to_exit(const std::string& id, const std::string& command) {
    auto record = start_project(services, request(id, command, free_port()));
    EXPECT_TRUE(record) << record.error().message;
    auto is_exit = [&](const Event& e) { return e.name == "project-exited" && e.payload["project_id"] == id; };
    if (!handle.wait_for([&](const std::vector<Event>& events) {
          return std::any_of(events.begin(), events.end(), is_exit);
        })) {
      ADD_FAILURE() << "no exit for " << command << ":\n" << handle.output(id);
      return nullptr;
    }
    auto events = handle.events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(), is_exit), 1);
    for (const auto& booked : state.ports.list()) EXPECT_NE(booked.session_id, id);
    return std::find_if(events.begin(), events.end(), is_exit)->payload;
  }

  StartRequest request(const std::string& id, const std::string& command, std::uint16_t preferred) {
    return {.session_id = id, .project_name = "Web " + id, .type = ProjectType::kNode, .command = command,
            .path = dir.str(), .preferred = preferred};
  }

  // Starts every server form as a run of its own session in `services`, and waits until each
  // listens.
  std::vector<StartedServer> start_server_forms(const SessionServices& into) {
    orlesk::testing::write_file(dir / "server.py", kPortServerScript);
    std::vector<StartedServer> started;
    for (const auto& form : kServerForms) {
      const std::uint16_t port = free_port();
      const std::string server = "python3 server.py " + std::to_string(port) + " " + form.name + ".pid";
      std::string script = form.script;
      script.replace(script.find("$S"), 2, server);
      const std::string id = std::string("web::") + form.name;
      EXPECT_TRUE(start_project(into, request(id, "sh -c '" + script + "'", port)));
      started.push_back({id, port, 0});
    }
    for (std::size_t i = 0; i < started.size(); ++i) {
      const auto pid_file = dir / (std::string(kServerForms[i].name) + ".pid");
      EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(pid_file); })) << kServerForms[i].name;
      started[i].pid = std::atoi(orlesk::testing::read_file(pid_file).c_str());
    }
    return started;
  }

  // Declared before the state: readers are shut out before the handle goes away.
  CapturingHandle handle;
  app::AppState state;
  SessionServices services{handle, state.pty_state, state.running, state.ports};
  TempDir dir;
  TempDir home;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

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

// A program printing line after line as fast as it can: while it streams, a read waits a little
// for more, and every line still arrives whole, once, in order. How large the events grow
// depends on how busy the machine is (the pty benchmark prints it: 64 KiB each when the reader
// keeps up); here it is only reported.
TEST_F(SessionsTest, AStreamingProgramsOutputArrivesWholeAndInOrder) {
  constexpr int kLines = 300'000;
  ASSERT_TRUE(open_session_shell(services, "web", dir.str()));
  // "Q" (octal 121) appears in the output only, not in the echoed command line.
  ASSERT_TRUE(write_session(state.pty_state, "web",
                            "seq -f \"$(printf '\\121')%g\" 1 " + std::to_string(kLines) + "; echo streamed-''done\r"));
  ASSERT_TRUE(handle.wait_for_output("web", "streamed-done", 60s));
  std::size_t bytes = 0;
  std::size_t events = 0;
  for (const auto& e : handle.events()) {
    if (e.name != "pty-output") continue;
    const auto data = e.payload["data"].get<std::string>();
    if (data.find('Q') == std::string::npos) continue;
    bytes += data.size();
    ++events;
  }
  ASSERT_GT(events, 0u);
  std::cout << "streamed in " << events << " events of " << bytes / events << " bytes on average\n";
  // Every line, once and in order: the text between the first and the last is the sequence.
  const std::string output = handle.output("web");
  const auto begin = output.find("Q1\r\n");
  const auto end = output.find("Q" + std::to_string(kLines) + "\r\n");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string expected;
  for (int i = 1; i <= kLines; ++i) expected += "Q" + std::to_string(i) + "\r\n";
  EXPECT_TRUE(output.compare(begin, expected.size(), expected) == 0) << "the streamed lines differ from the sequence";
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
  // A "D" before the "C" (a prompt's own mark) is ignored, even once the foreground watch has
  // seen the command run (the first sleep); the "D" after the "C" ends the run.
  std::string command = "sleep 0.3; printf 'a\\033]133;D;7\\007b\\033]133;C\\033\\\\c'; sleep 0.2; printf 'x\\033]133;D;3\\007y'";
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

// A stock bash or zsh, given our start-up files: the user's own files still run, and a run
// ends with its code, whether the command fails at once or is not found at all.
TEST_F(SessionsTest, BashAndZshReportTheCodeOfARunWithoutTheUsersHelp) {
  orlesk::testing::write_file(home / ".bashrc", "USER_RC=yes\n");
  orlesk::testing::write_file(home / ".zshenv", "USER_ENV=yes\n");
  orlesk::testing::write_file(home / ".zshrc", "USER_RC=yes\n");
  state.pty_state.set_shell_integration_dir(dir / "integration");
  struct Case {
    std::string command;
    int code;
  };
  for (std::string shell : {"/bin/bash", "/bin/zsh"}) {
    ::setenv("SHELL", shell.c_str(), 1);
    for (const Case& c : {Case{"sh -c 'exit 3'", 3}, Case{"no-such-command-here", 127}, Case{"true", 0}}) {
      Json exit = run_to_exit(shell + "::" + c.command, c.command);
      EXPECT_EQ(exit["exit_code"], c.code) << shell << " " << c.command << ": " << exit.dump();
    }
    const std::string id = shell + "::true";
    ASSERT_TRUE(write_session(state.pty_state, id, "echo rc-$USER_RC-${USER_ENV:-none}\r"));
    const std::string expected = shell == "/bin/zsh" ? "rc-yes-yes" : "rc-yes-none";
    EXPECT_TRUE(handle.wait_for_output(id, expected)) << handle.output(id);
  }
}

// Marks the user's own set-up prints are left alone: ours are not added, theirs end the run.
TEST_F(SessionsTest, BashKeepsTheUsersOwnMarksWithoutDoublingThem) {
  orlesk::testing::write_file(home / ".bashrc",
                              "PS0=$'\\e]133;C\\a'\n"
                              "PROMPT_COMMAND='printf \"\\033]133;D;%s\\007\" $?'\n");
  ::setenv("SHELL", "/bin/bash", 1);
  state.pty_state.set_shell_integration_dir(dir / "integration");
  Json exit = run_to_exit("web", "sh -c 'exit 4'");
  EXPECT_EQ(exit["exit_code"], 4) << exit.dump();
  ASSERT_TRUE(write_session(state.pty_state, "web", "type __orlesk_prompt >/dev/null 2>&1 || echo only-$((1+1))\r"));
  EXPECT_TRUE(handle.wait_for_output("web", "only-2")) << handle.output("web");
}

// Without marks (a shell we have no start-up file for, or integration turned off), the run
// ends when its command has left the terminal's foreground to the shell; no code is known.
TEST_F(SessionsTest, WithoutMarksTheForegroundGroupEndsTheRun) {
  state.pty_state.set_shell_integration_dir(dir / "integration");
  Json plain = run_to_exit("sh", "sleep 0.3; sh -c 'exit 3'");
  EXPECT_TRUE(plain["exit_code"].is_null()) << plain.dump();

  ::setenv("SHELL", "/bin/bash", 1);
  ::setenv("ORLESK_SHELL_INTEGRATION", "0", 1);
  Json off = run_to_exit("bash", "sleep 0.3");
  EXPECT_TRUE(off["exit_code"].is_null()) << off.dump();
  EXPECT_FALSE(std::filesystem::exists(dir / "integration" / "bashrc"));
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
  EXPECT_EQ(state.running.started("web"), std::nullopt);
  EXPECT_TRUE(wait_until([&] { return state.ports.list().empty(); }));
  ASSERT_TRUE(write_session(state.pty_state, "web", "echo still-$((1+1))\r"));
  EXPECT_TRUE(handle.wait_for_output("web", "still-2", 10s)) << handle.output("web");
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 10s);  // long before the sleep would end
}

// A program that does not read its input (here: a shell busy with `sleep`) holds up only the
// writes of its own session. The paste is answered at once and stays partly unwritten, which the
// writer's cap shows; the other session and the port book answer meanwhile.
TEST_F(SessionsTest, APasteIntoABusyTerminalHoldsUpNothingElse) {
  ASSERT_TRUE(open_session_shell(services, "busy", dir.str()));
  ASSERT_TRUE(open_session_shell(services, "free", dir.str()));
  ASSERT_TRUE(write_session(state.pty_state, "busy", "sleep 30; echo slept-$((1+1))\r"));
  std::string paste;
  while (paste.size() < 200 * 1024) paste += std::string(79, 'x') + "\r";
  ASSERT_TRUE(write_session(state.pty_state, "busy", paste));

  ASSERT_TRUE(write_session(state.pty_state, "free", "echo free-$((1+1))\r"));
  EXPECT_TRUE(handle.wait_for_output("free", "free-2")) << handle.output("free");
  EXPECT_TRUE(state.ports.list().empty());
  EXPECT_EQ(handle.output("busy").find("slept-2"), std::string::npos);

  auto refused = write_session(state.pty_state, "busy", std::string(SessionWriter::kCapacity, 'y'));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("1 MiB"), std::string::npos) << refused.error().message;
  EXPECT_TRUE(write_session(state.pty_state, "busy", "z"));  // within the cap again
  ASSERT_TRUE(write_session(state.pty_state, "free", "echo again-$((1+1))\r"));
  EXPECT_TRUE(handle.wait_for_output("free", "again-2")) << handle.output("free");
}

// A server in the background of its own script survives Ctrl-C (it reaches only the
// foreground job) or outlives the script's other job: Stop ends what the run started, never
// the shell, and releases the port only once nothing of the run is left.
TEST_F(SessionsTest, StopLeavesNoProcessOfTheRunAndFreesItsPort) {
  for (std::string order : {"server & sleep", "sleep & server"}) {
    const std::uint16_t port = free_port();
    const std::string server = "python3 -m http.server --bind 127.0.0.1 " + std::to_string(port) + " >/dev/null 2>&1";
    const std::string script = order == "server & sleep" ? server + " & sleep 1000" : "sleep 1000 & " + server;
    const std::string id = "web::" + order;
    ASSERT_TRUE(open_session_shell(services, id, dir.str()));
    const int sid = shell_session(state.pty_state, id);
    ASSERT_GT(sid, 0);
    ASSERT_TRUE(start_project(services, request(id, "sh -c '" + script + "'", port)));
    ASSERT_TRUE(wait_until([&] { return ports::probe_port(port); })) << order;

    ASSERT_TRUE(stop_project(state.pty_state, state.ports, state.running, id));
    ASSERT_TRUE(wait_until([&] { return state.ports.list().empty(); })) << order;
    EXPECT_EQ(session_members(sid), std::vector<int>{sid}) << order;  // the shell alone is left
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor again(io);
    boost::system::error_code ec;
    again.open(boost::asio::ip::tcp::v4(), ec);
    again.bind({boost::asio::ip::address_v4::loopback(), port}, ec);
    EXPECT_FALSE(ec) << order << ": " << ec.message();
    ASSERT_TRUE(write_session(state.pty_state, id, "echo alive-$((1+1))\r"));
    EXPECT_TRUE(handle.wait_for_output(id, "alive-2")) << handle.output(id);
  }
}

// A run whose process ignores Ctrl-C and SIGTERM: Stop asks it to end after kStopGrace, ends it
// kKillGrace later, and keeps the run's port booked until then.
TEST_F(SessionsTest, StopEndsAProcessThatIgnoresSigtermAtOnceAfterItsGrace) {
  const std::uint16_t port = free_port();
  ASSERT_TRUE(open_session_shell(services, "web", dir.str()));
  const int sid = shell_session(state.pty_state, "web");
  ASSERT_GT(sid, 0);
  ASSERT_TRUE(start_project(services, request("web", "sh -c 'trap \"\" INT TERM; sleep 1000'", port)));
  ASSERT_TRUE(wait_until([&] { return session_members(sid).size() >= 3; }));  // shell, sh, sleep

  const auto stopped_at = std::chrono::steady_clock::now();
  ASSERT_TRUE(stop_project(state.pty_state, state.ports, state.running, "web"));
  std::this_thread::sleep_until(stopped_at + kStopGrace + (kKillGrace / 2));
  EXPECT_GE(session_members(sid).size(), 3u) << "ended before the SIGKILL step";
  EXPECT_EQ(state.ports.list().size(), 1u);
  ASSERT_TRUE(wait_until([&] { return state.ports.list().empty(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - stopped_at, kStopGrace + kKillGrace);
  EXPECT_EQ(session_members(sid), std::vector<int>{sid});
}

// Stop reaches what a run daemonised, and the run's port stays booked until its server is gone.
TEST_F(SessionsTest, StopEndsEveryFormOfServerAndKeepsThePortBookedUntilItIsGone) {
  auto servers = start_server_forms(services);
  for (const auto& server : servers) ASSERT_GT(server.pid, 0) << server.session_id;
  for (const auto& server : servers) ASSERT_TRUE(stop_project(state.pty_state, state.ports, state.running, server.session_id));
  std::vector<bool> released(servers.size(), false);
  ASSERT_TRUE(wait_until([&] {
    const auto booked = state.ports.list();
    for (std::size_t i = 0; i < servers.size(); ++i) {
      const bool listed = std::any_of(booked.begin(), booked.end(), [&](const auto& r) { return r.session_id == servers[i].session_id; });
      if (!listed && !released[i]) {
        released[i] = true;
        EXPECT_TRUE(gone(servers[i].pid)) << servers[i].session_id << ": released while its server runs";
      }
    }
    return booked.empty();
  }, kStopGrace + kKillGrace + 5s));
  for (const auto& server : servers) {
    EXPECT_TRUE(gone(server.pid)) << server.session_id;
    EXPECT_TRUE(wait_until([&] { return !ports::probe_port(server.port); }, 2s)) << server.session_id;
  }
}

// The state's end (every host's orderly end) reaches what the runs daemonised too.
TEST_F(SessionsTest, EndingTheStateEndsEveryFormOfServer) {
  std::vector<StartedServer> servers;
  {
    app::AppState local;
    SessionServices local_services{handle, local.pty_state, local.running, local.ports};
    servers = start_server_forms(local_services);
  }
  for (const auto& server : servers) {
    EXPECT_TRUE(wait_until([&] { return gone(server.pid) && !ports::probe_port(server.port); }, 5s)) << server.session_id;
  }
}

// Stop, and at once Start in the same session (a Restart): the stopped run's escalation never
// reaches the new run, which outlives kStopGrace, and the new run's booking stays.
TEST_F(SessionsTest, AStopsEscalationLeavesTheRunStartedAfterIt) {
  // The first run outlives its Ctrl-C by a second, so the second run starts while the first
  // run's stop still watches the session.
  const std::uint16_t port = free_port();
  ASSERT_TRUE(open_session_shell(services, "web", dir.str()));
  const int sid = shell_session(state.pty_state, "web");
  ASSERT_GT(sid, 0);
  ASSERT_TRUE(start_project(services, request("web", "sh -c 'trap \"\" INT; sleep 1'", port)));
  ASSERT_TRUE(wait_until([&] { return session_members(sid).size() >= 3; }));
  ASSERT_TRUE(stop_project(state.pty_state, state.ports, state.running, "web"));
  std::this_thread::sleep_for(50ms);
  auto again = start_project(services, request("web", "sleep 3 && echo second-run-$((6*7))", port));
  ASSERT_TRUE(again) << again.error().message;
  std::this_thread::sleep_for(kStopGrace);  // the first run has ended; the second still runs
  auto listed = state.ports.list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].command, again->command);
  EXPECT_TRUE(handle.wait_for_output("web", "second-run-42")) << handle.output("web");
}

// A background process that the user's start-up files started is the shell's, not the run's:
// Stop leaves it alone. The command is typed once the shell is ready, so it shows once.
TEST_F(SessionsTest, TheRunBeginsWhenTheShellHasRunItsStartUpFiles) {
  orlesk::testing::write_file(home / ".bashrc", "sleep 1000 & echo $! > \"$HOME/bg.pid\"\nsleep 0.5\n");
  ::setenv("SHELL", "/bin/bash", 1);
  state.pty_state.set_shell_integration_dir(dir / "integration");
  ASSERT_TRUE(start_project(services, request("web", "sleep 1000 # typed-once", free_port())));
  ASSERT_TRUE(wait_until([&] { return handle.output("web").find("typed-once") != std::string::npos; }));
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(stop_project(state.pty_state, state.ports, state.running, "web"));
  ASSERT_TRUE(wait_until([&] { return state.ports.list().empty(); }));

  const int background = std::atoi(orlesk::testing::read_file(home / "bg.pid").c_str());
  ASSERT_GT(background, 0);
  EXPECT_EQ(::kill(background, 0), 0) << "Stop ended what ~/.bashrc started";
  const std::string text = handle.output("web");
  EXPECT_EQ(text.find("typed-once"), text.rfind("typed-once")) << text;
}

// A shell that ends during a run ends the run: by `exit` in the user's start-up files (before
// the command is typed), or killed while its command ignores the hang-up and keeps the terminal
// open. The port is released, the window told, and the next start opens a fresh shell.
TEST_F(SessionsTest, AShellThatEndsDuringARunEndsTheRun) {
  struct Case {
    std::string name;
    std::string shell;
    std::string bashrc;
    std::string command;
    bool kill_shell;
    int code;
  };
  state.pty_state.set_shell_integration_dir(dir / "integration");
  for (const Case& c : {Case{"exit-in-bashrc", "/bin/bash", "exit 3\n", "sleep 1000", false, 3},
                        Case{"killed-shell", "/bin/sh", "", "sh -c 'trap \"\" HUP; sleep 1000'", true, 128 + SIGKILL}}) {
    orlesk::testing::write_file(home / ".bashrc", c.bashrc);
    ::setenv("SHELL", c.shell.c_str(), 1);
    int sid = -1;
    if (c.kill_shell) {
      ASSERT_TRUE(open_session_shell(services, c.name, dir.str()));
      sid = shell_session(state.pty_state, c.name);
      ASSERT_GT(sid, 0);
    }
    ASSERT_TRUE(start_project(services, request(c.name, c.command, free_port()))) << c.name;
    if (c.kill_shell) {
      ASSERT_TRUE(wait_until([&] { return session_members(sid).size() >= 3; })) << c.name;
      ::kill(sid, SIGKILL);
    }
    auto is_exit = [&](const Event& e) { return e.name == "project-exited" && e.payload["project_id"] == c.name; };
    ASSERT_TRUE(handle.wait_for([&](const std::vector<Event>& events) {
      return std::any_of(events.begin(), events.end(), is_exit);
    })) << c.name << ": " << handle.output(c.name);
    auto events = handle.events();
    EXPECT_EQ(std::find_if(events.begin(), events.end(), is_exit)->payload["exit_code"], c.code)
        << c.name << ": " << handle.output(c.name);
    EXPECT_TRUE(state.ports.list().empty()) << c.name;
    EXPECT_EQ(state.running.started(c.name), std::nullopt) << c.name;
    EXPECT_TRUE(wait_until([&] { return !state.pty_state.contains(c.name); })) << c.name;
    if (c.kill_shell) {
      for (int pid : session_members(sid)) ::kill(pid, SIGKILL);  // the survivors of the hang-up
      ASSERT_TRUE(start_project(services, request(c.name, "echo fresh-$((2*21))", free_port())));
      EXPECT_TRUE(handle.wait_for_output(c.name, "fresh-42")) << handle.output(c.name);
    }
  }
}

// When the state goes (the host's exit), every process of every session ends, shells included.
TEST_F(SessionsTest, EndingTheStateEndsEveryProcessOfEverySession) {
  std::vector<int> sids;
  {
    app::AppState local;
    SessionServices local_services{handle, local.pty_state, local.running, local.ports};
    for (std::string id : {"a", "b"}) {
      ASSERT_TRUE(open_session_shell(local_services, id, dir.str()));
      sids.push_back(shell_session(local.pty_state, id, "; sh -c 'sleep 1000 & sleep 1000'"));
      ASSERT_GT(sids.back(), 0);
      ASSERT_TRUE(wait_until([&] { return session_members(sids.back()).size() >= 4; })) << id;
    }
  }
  for (int sid : sids) EXPECT_TRUE(wait_until([&] { return session_members(sid).empty(); })) << sid;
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
  // A restart that keeps the port its run had gets it while it is free, composed for it, and
  // the usual booking from the preferred port when it is not.
  StartRequest keep = request("web::b", "npm run dev", port);
  keep.keep_port = port + 1;
  auto kept = start_project(services, keep);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->port, port + 1);
  keep.session_id = "web::c";
  auto taken = start_project(services, keep);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->port, port + 2);
  EXPECT_EQ(taken->preferred, port);
  EXPECT_EQ(taken->command, "PORT=" + std::to_string(port + 2) + " npm run dev");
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
  auto first = pty.insert("web", nullptr, std::move(*a));
  auto second = pty.insert("web", nullptr, std::move(*b));
  EXPECT_NE(first, second);
  EXPECT_FALSE(pty.remove_if_current("web", first));
  EXPECT_TRUE(pty.contains("web"));
  EXPECT_TRUE(pty.remove_if_current("web", second));
  EXPECT_FALSE(pty.contains("web"));
}

// When a new shell counts as ready for its first command, from what it printed and what the
// platform sees; once ready, it stays so.
TEST(ShellReadinessTest, ReadyWhenItsLineEditorWaitsOrItsPromptWentQuiet) {
  using detail::ShellReadiness;
  const auto t0 = ShellReadiness::Clock::time_point{};
  struct Case {
    const char* what;
    bool line_editor;
    std::optional<std::chrono::milliseconds> output_at;
    std::chrono::milliseconds now;
    std::optional<bool> awaits_input;
    bool ready;
  };
  const Case cases[] = {
      {"the line editor waits", true, std::nullopt, 50ms, true, true},
      {"still in its start-up files", true, 10ms, 5000ms, false, false},
      {"output went quiet, but a line editor will say", true, 10ms, 1000ms, false, false},
      {"a line editor the platform cannot see", true, 10ms, 400ms, std::nullopt, true},
      {"a prompt without a line editor, then quiet", false, 10ms, 310ms, false, true},
      {"output not yet quiet", false, 10ms, 200ms, false, false},
      {"nothing printed yet", false, std::nullopt, 5000ms, false, false},
      {"nothing tells, for too long", true, 10ms, ShellReadiness::kLimit, false, true},
  };
  for (const Case& c : cases) {
    ShellReadiness readiness(t0, c.line_editor);
    if (c.output_at) readiness.output(t0 + *c.output_at);
    EXPECT_EQ(readiness.ready(t0 + c.now, c.awaits_input), c.ready) << c.what;
  }
  ShellReadiness latched(t0, true);
  ASSERT_TRUE(latched.ready(t0, true));
  EXPECT_TRUE(latched.ready(t0 + 1ms, false));
}

}  // namespace
}  // namespace orlesk::pty_manager
