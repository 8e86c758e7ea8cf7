// The real `orlesk serve` binary on 127.0.0.1: start URL, no cookie, every refusal,
// commands and shell services over the WebSocket, store files across restarts, shutdown.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "client.hpp"
#include "platform/process.hpp"
#include "platform/process_tree.hpp"
#include "infrastructure/ports/probe_port.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::serve {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using orlesk::testing::TempDir;
using orlesk::testing::read_file;
using orlesk::testing::session_members;
using orlesk::testing::kPortServerScript;
using orlesk::testing::write_file;

// How a test starts the server beyond `orlesk serve --port 0 --no-open --data-dir DIR`.
struct ServeSetup {
  // A PATH for the server, which then opens the browser (with the xdg-open found there).
  std::optional<std::string> path;
  std::vector<std::pair<std::string, std::string>> env;
  bool open_umask = false;  // started under umask 000
  bool no_verb = false;     // `orlesk --port 0 ...`: the program's default, with the server's options
};

// `orlesk serve`, stopped with SIGTERM at the end.
class ServeProcess {
 public:
  explicit ServeProcess(const fs::path& data_dir, ServeSetup setup = {}) {
    const char* binary = std::getenv("ORLESK_BINARY");
    if (binary == nullptr) throw std::runtime_error("ORLESK_BINARY is not set");
    platform::ProcessOptions options;
    options.program = binary;
    options.args = {"serve", "--port", "0", "--no-open", "--data-dir", data_dir.string()};
    if (setup.no_verb) options.args.erase(options.args.begin());
    if (setup.path) {
      options.args.erase(options.args.begin() + 3);
      options.env.emplace_back("PATH", *setup.path);
    }
    for (const auto& pair : setup.env) options.env.push_back(pair);
    if (setup.open_umask) {
      options.args.insert(options.args.begin(), {"-c", "umask 000; exec \"$0\" \"$@\"", binary});
      options.program = "/bin/sh";
    }
    options.stdout_mode = platform::Stdio::Pipe;
    options.stderr_mode = platform::Stdio::Inherit;
    auto started = platform::Process::start(options);
    if (!started) throw std::runtime_error(started.error().message);
    process_ = std::move(started).value();
    out_ = process_.take_stdout();
    char c = 0;
    while (true) {
      auto n = out_.read(std::span(&c, 1));
      if (!n || *n == 0 || c == '\n') break;
      url += c;
    }
    port = port_of(url);
  }
  ~ServeProcess() {
    if (!ended_) terminate();
  }
  // The signal, then the exit code.
  int terminate(int signal = SIGTERM) {
    ended_ = true;
    ::kill(process_.id(), signal);
    auto code = process_.wait();
    return code ? *code : -1;
  }
  // Everything the server printed after its first line, up to its end.
  std::string rest_of_output() {
    std::string rest;
    char buffer[256];
    while (true) {
      auto n = out_.read(buffer);
      if (!n || *n == 0) break;
      rest.append(buffer, *n);
    }
    return rest;
  }

  int pid() const { return process_.id(); }

  std::string url;
  std::uint16_t port = 0;

 private:
  platform::Process process_;
  platform::FileHandle out_;
  bool ended_ = false;
};

std::string origin(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

TEST(ServeBinary, PrintsOnlyTheStartUrlAndServesThePageWithoutACookie) {
  TempDir data;
  ServeProcess server(data.path());
  EXPECT_TRUE(std::regex_match(server.url, std::regex(R"(http://127\.0\.0\.1:\d+/#token=[0-9a-f]{64})"))) << server.url;

  // The files need no credential, and nothing hands one out.
  auto index = http_get(server.port, "/");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.header("Set-Cookie"), "");
  EXPECT_EQ(index.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(index.body.find(R"(<meta name="orlesk-host" content="serve">)"), std::string::npos) << index.body;
  std::string csp = index.header("Content-Security-Policy");
  std::string p = std::to_string(server.port);
  EXPECT_NE(csp.find("connect-src ws://127.0.0.1:" + p + " ws://localhost:" + p + ";"), std::string::npos) << csp;
  EXPECT_NE(csp.find("default-src 'self'; base-uri 'self'; script-src 'self'"), std::string::npos) << csp;
  EXPECT_NE(csp.find("object-src 'none'; form-action 'none'"), std::string::npos) << csp;
  EXPECT_EQ(http_get(server.port, "/index.html", {{"Host", "localhost:" + p}}).status, 200);
  // The old token exchange is gone: a token in the query is no credential and buys nothing.
  auto query = http_get(server.port, "/?token=" + token_of(server.url));
  EXPECT_EQ(query.status, 200);
  EXPECT_EQ(query.header("Set-Cookie"), "");

  auto missing = http_get(server.port, "/no/such/file.js");
  EXPECT_EQ(missing.status, 404);

  // The upgrade selects our protocol and never echoes the token.
  WsClient page(server.port, token_of(server.url), origin(server.port));
  EXPECT_EQ(page.selected_protocol(), "orlesk");

  EXPECT_EQ(server.terminate(), 0);
  EXPECT_EQ(server.rest_of_output(), "") << "nothing but the URL on standard output";
}

// The browser is handed a file only the user can read, never the token itself: any local
// user can read a process's arguments.
// The window is a program of its own, so that serving (and `orlesk call`) never loads GTK and
// WebKitGTK: `orlesk serve` runs as itself without them, and `orlesk` without a verb hands its
// process over to the window program, which falls back to serving with these options.
TEST(ServeBinary, OnlyTheDefaultHandsOverToTheWindowProgram) {
  const fs::path binary = std::getenv("ORLESK_BINARY");
  const fs::path window = binary.parent_path() / "orlesk-window";
  if (!fs::exists(window)) GTEST_SKIP() << "built without the window host";
  auto maps = [](int pid) { return read_file("/proc/" + std::to_string(pid) + "/maps"); };

  TempDir data;
  ServeProcess serve(data / "serve");
  ASSERT_NE(serve.port, 0);
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(serve.pid()) + "/exe"), fs::canonical(binary));
  EXPECT_EQ(maps(serve.pid()).find("libwebkit2gtk"), std::string::npos);

  ServeProcess by_default(data / "default", {.no_verb = true});
  ASSERT_NE(by_default.port, 0) << "the window program serves when asked to";
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(by_default.pid()) + "/exe"), fs::canonical(window));
  EXPECT_NE(maps(by_default.pid()).find("libwebkit2gtk"), std::string::npos);
}

TEST(ServeBinary, OpensTheBrowserThroughAPrivateRedirectFile) {
  TempDir data, bin;
  write_file(bin / "xdg-open",
             "#!/bin/sh\n"
             "printf '%s' \"$*\" > '" + (bin / "args").string() + "'\n"
             "f=\"${1#file://}\"\n"
             "stat -c %a \"$f\" > '" + (bin / "mode").string() + "'\n"
             "cat \"$f\" > '" + (bin / "page").string() + ".tmp'\n"
             "mv '" + (bin / "page").string() + ".tmp' '" + (bin / "page").string() + "'\n");
  fs::permissions(bin / "xdg-open", fs::perms(0755));
  ServeProcess server(data / "data", {.path = bin.path().string() + ":/usr/bin:/bin"});
  for (int i = 0; i < 1000 && !fs::exists(bin / "page"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(bin / "page"));

  const std::string args = read_file(bin / "args");
  const std::string token = token_of(server.url);
  EXPECT_EQ(args, "file://" + (data / "data" / ("start-" + std::to_string(server.port) + ".html")).string());
  EXPECT_EQ(args.find(token), std::string::npos);
  EXPECT_EQ(read_file(bin / "mode"), "600\n");
  EXPECT_NE(read_file(bin / "page").find("content=\"0;url=" + server.url + "\""), std::string::npos)
      << read_file(bin / "page");

  EXPECT_EQ(server.terminate(), 0);
  EXPECT_FALSE(fs::exists(data / "data" / ("start-" + std::to_string(server.port) + ".html")));
}

TEST(ServeBinary, RefusesEveryRequestItCannotIdentify) {
  TempDir data;
  ServeProcess server(data.path());
  const std::string token = token_of(server.url);
  const std::string p = std::to_string(server.port);
  const std::string other_port = std::to_string(server.port == 65535 ? 1 : server.port + 1);

  struct Case {
    const char* what;
    Headers headers;
  };
  const Case cases[] = {
      {"foreign Host", {{"Host", "evil.example:" + p}}},
      {"Host with another port", {{"Host", "127.0.0.1:" + other_port}}},
      {"no Host", {{"Host", ""}}},
  };
  for (const auto& c : cases) {
    auto reply = http_get(server.port, "/", c.headers);
    EXPECT_EQ(reply.status, 403) << c.what;
  }

  const std::string good_origin = origin(server.port);
  const std::string good = page_protocols(token);
  struct Upgrade {
    const char* what;
    std::optional<std::string> protocols, origin, host;
    int status;
  };
  const Upgrade upgrades[] = {
      {"no token", std::nullopt, good_origin, std::nullopt, 401},
      {"only our protocol", "orlesk", good_origin, std::nullopt, 401},
      {"only the token", "orlesk.token." + token, good_origin, std::nullopt, 401},
      {"wrong token", page_protocols(std::string(64, '0')), good_origin, std::nullopt, 401},
      {"token cut short", good.substr(0, good.size() - 1), good_origin, std::nullopt, 401},
      {"foreign Origin", good, "http://evil.example", std::nullopt, 403},
      {"foreign Origin, our port", good, "http://evil.example:" + p, std::nullopt, 403},
      {"Origin of another port", good, "http://127.0.0.1:" + other_port, std::nullopt, 403},
      {"no Origin", good, std::nullopt, std::nullopt, 403},
      {"foreign Host", good, good_origin, "evil.example:" + p, 403},
      {"all present", good, good_origin, std::nullopt, 0},
      {"by name", good, "http://localhost:" + p, "localhost:" + p, 0},
  };
  for (const auto& u : upgrades) EXPECT_EQ(upgrade_status(server.port, u.protocols, u.origin, u.host), u.status) << u.what;
}

TEST(ServeBinary, CommandsAndShellServicesOverTheWebSocket) {
  TempDir data;
  ServeProcess server(data.path());
  WsClient page(server.port, token_of(server.url), origin(server.port));

  EXPECT_EQ(page.call(1, "list_ports", "{}"), R"({"id":1,"ok":[]})");
  auto unknown = Json::parse(page.call(2, "Scan_folder", "{}"));
  EXPECT_TRUE(unknown.contains("err"));
  EXPECT_NE(unknown["err"].get<std::string>().find("not found"), std::string::npos);
  auto bad_args = Json::parse(page.call(3, "resize_pty", R"({"projectId":"x","cols":70000,"rows":1})"));
  EXPECT_NE(bad_args.value("err", "").find("cols"), std::string::npos) << bad_args;

  // Every bad message is answered, under the id null when it has no usable one.
  page.send("not json");
  page.send(R"({"cmd":"list_ports"})");
  page.send(R"({"id":4,"args":{}})");
  std::vector<Json> answers;
  while (answers.size() < 3) {
    auto text = page.receive();
    ASSERT_TRUE(text);
    for (const auto& message : messages_in(*text)) answers.push_back(Json::parse(message));
  }
  EXPECT_EQ(answers[0], Json::parse(R"json({"id":null,"err":"the message is not valid JSON: parse error at line 1, column 2: syntax error while parsing value - invalid literal; last read: 'no'"})json"));
  EXPECT_EQ(answers[1], Json::parse(R"({"id":null,"err":"the message has no id"})"));
  EXPECT_EQ(answers[2], Json::parse(R"json({"id":4,"err":"the message has no command name (cmd)"})json"));

  EXPECT_EQ(page.call(5, "plugin:store|set", R"({"store":"workspaces.bin","key":"workspaces_list","value":[{"id":"w"}]})"),
            R"({"id":5,"ok":null})");
  EXPECT_EQ(page.call(6, "plugin:store|get", R"({"store":"workspaces.bin","key":"workspaces_list"})"),
            R"({"id":6,"ok":[{"id":"w"}]})");
  auto escape = Json::parse(page.call(7, "plugin:store|set", R"({"store":"../escape.bin","key":"k","value":1})"));
  EXPECT_TRUE(escape.contains("err")) << escape;
  EXPECT_FALSE(fs::exists(data.path().parent_path() / "escape.bin"));
  auto opener = Json::parse(page.call(8, "plugin:opener|open_url", R"({"url":"file:///bin/sh"})"));
  EXPECT_TRUE(opener.contains("err")) << opener;
  auto listing = Json::parse(page.call(9, "plugin:fs|list_folders", R"({"path":")" + data.str() + R"("})"));
  EXPECT_EQ(listing["ok"]["path"], fs::canonical(data.path()).string()) << listing;
  EXPECT_TRUE(Json::parse(page.call(10, "plugin:nothing", "{}")).contains("err"));
}

// The text of the "pty-output" events of `session` until it matches `pattern` (or 20 s pass).
std::string output_until(WsClient& page, const std::string& session, const std::regex& pattern) {
  std::string output;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       std::chrono::steady_clock::now() < until && !std::regex_search(output, pattern);) {
    auto text = page.receive(std::chrono::milliseconds(500));
    if (!text) continue;
    for (const auto& message : messages_in(*text)) {
      auto parsed = Json::parse(message);
      if (parsed.value("event", "") == "pty-output" && parsed["payload"]["project_id"] == session) {
        output += parsed["payload"]["data"].get<std::string>();
      }
    }
  }
  return output;
}

TEST(ServeBinary, KeepsEveryFolderAndFilePrivateWhateverTheUmaskAndRunsOnlyItsOwnBashrc) {
  TempDir data, home;
  write_file(home / ".bashrc", "PS1='$ '\n");
  ServeProcess server(data / "data", {.env = {{"SHELL", "/bin/bash"}, {"HOME", home.str()}}, .open_umask = true});
  WsClient page(server.port, token_of(server.url), origin(server.port));
  const auto open = [&](int id, const std::string& session) {
    return page.call(id, "open_shell", R"({"projectId":")" + session + R"(","path":")" + home.str() + R"("})");
  };
  EXPECT_EQ(open(1, "first"), R"({"id":1,"ok":null})");
  EXPECT_EQ(page.call(2, "plugin:store|set", R"({"store":"workspaces.bin","key":"k","value":1})"), R"({"id":2,"ok":null})");
  // Sent without waiting for the answer: call() skips the events around it, and the echo may
  // come in the answer's batch.
  page.send(R"({"id":3,"cmd":"write_to_pty","args":{"projectId":"first","data":"echo first-$((20+1))\n"}})");
  EXPECT_TRUE(std::regex_search(output_until(page, "first", std::regex("first-21")), std::regex("first-21")));

  const fs::path rc = data / "data" / "shell-integration" / "bashrc";
  ASSERT_TRUE(fs::exists(rc));
  for (const auto& entry : fs::recursive_directory_iterator(data / "data")) {
    auto mode = static_cast<unsigned>(entry.status().permissions());
    EXPECT_EQ(mode, entry.is_directory() ? 0700u : 0600u) << entry.path();
  }
  EXPECT_EQ(static_cast<unsigned>(fs::status(data / "data").permissions()), 0700u);

  // Changed between two terminals (here by the user; the folder keeps everyone else out): the
  // second terminal runs our own file again, written afresh for it.
  write_file(rc, read_file(rc) + "echo PLANTED-$((6*7))\n");
  fs::permissions(rc, fs::perms(0666));
  EXPECT_EQ(open(4, "second"), R"({"id":4,"ok":null})");
  page.send(R"({"id":5,"cmd":"write_to_pty","args":{"projectId":"second","data":"echo second-$((20+2))\n"}})");
  std::string second = output_until(page, "second", std::regex("second-22"));
  EXPECT_NE(second.find("second-22"), std::string::npos) << second;
  EXPECT_EQ(second.find("PLANTED-42"), std::string::npos) << second;
  EXPECT_EQ(read_file(rc).find("PLANTED"), std::string::npos);
  EXPECT_EQ(static_cast<unsigned>(fs::status(rc).permissions()), 0600u);
}

TEST(ServeBinary, StoreFilesOutliveTheServerAndDamagedOnesAreKept) {
  TempDir data;
  {
    ServeProcess server(data.path());
    WsClient page(server.port, token_of(server.url), origin(server.port));
    EXPECT_EQ(page.call(1, "plugin:store|set", R"({"store":"workspaces.bin","key":"k","value":{"n":1}})"),
              R"({"id":1,"ok":null})");
    EXPECT_EQ(server.terminate(), 0);
  }
  {
    ServeProcess server(data.path());
    WsClient page(server.port, token_of(server.url), origin(server.port));
    EXPECT_EQ(page.call(1, "plugin:store|get", R"({"store":"workspaces.bin","key":"k"})"), R"({"id":1,"ok":{"n":1}})");
  }

  write_file(data / "workspaces.bin", "{\"k\": tr");
  ServeProcess server(data.path());
  WsClient page(server.port, token_of(server.url), origin(server.port));
  EXPECT_EQ(page.call(1, "plugin:store|get", R"({"store":"workspaces.bin","key":"k"})"), R"({"id":1,"ok":null})");
  EXPECT_EQ(page.call(2, "plugin:store|set", R"({"store":"workspaces.bin","key":"k","value":2})"), R"({"id":2,"ok":null})");
  int copies = 0;
  for (const auto& entry : fs::directory_iterator(data.path())) {
    if (entry.path().filename().string().starts_with("workspaces.bin.corrupt-")) {
      ++copies;
      EXPECT_EQ(read_file(entry.path()), "{\"k\": tr");
    }
  }
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(Json::parse(read_file(data / "workspaces.bin")), Json({{"k", 2}}));
}

TEST(ServeBinary, StopsCleanlyWithPagesConnected) {
  TempDir data;
  ServeProcess server(data.path());
  std::string token = token_of(server.url);
  WsClient a(server.port, token, origin(server.port));
  WsClient b(server.port, token, origin(server.port));
  EXPECT_EQ(a.call(1, "list_ports", "{}"), R"({"id":1,"ok":[]})");
  a.send(R"({"id":2,"cmd":"list_ports","args":{}})");  // possibly still in flight at the stop
  EXPECT_EQ(server.terminate(), 0);
  // Both pages see their connection end.
  while (a.receive(std::chrono::seconds(5))) {
  }
  EXPECT_FALSE(b.receive(std::chrono::seconds(5)));
}

// Logout (SIGHUP), `kill` (SIGTERM) and Ctrl-C (SIGINT) all end every process of every session
// before the server ends: one in the background, a nohup run, one that ignores SIGTERM.
TEST(ServeBinary, EveryStopSignalEndsEverySessionProcess) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    TempDir data;
    ServeProcess server(data.path(), {.env = {{"HOME", data.str()}, {"SHELL", "/bin/bash"}}});
    WsClient page(server.port, token_of(server.url), origin(server.port));
    const fs::path pid_file = data / "shell.pid";
    const fs::path ready = data / "ignoring";
    Json open = {{"projectId", "s"}, {"path", data.str()}};
    ASSERT_EQ(page.call(1, "open_shell", open.dump()), R"({"id":1,"ok":null})");
    Json write = {{"projectId", "s"},
                  {"data", "echo $$ > " + orlesk::testing::shell_quote(pid_file.string()) +
                               "; sleep 1000 & nohup sleep 1000 >/dev/null 2>&1 & sh -c 'trap \"\" TERM; echo > " +
                               orlesk::testing::shell_quote(ready.string()) + "; exec sleep 1000' &\n"}};
    page.send(R"({"id":2,"cmd":"write_to_pty","args":)" + write.dump() + "}");
    int shell = -1;
    for (int i = 0; i < 500 && (shell <= 0 || !fs::exists(ready) || session_members(shell).size() < 4); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::string text = read_file(pid_file);
      shell = text.empty() ? -1 : std::atoi(text.c_str());
    }
    ASSERT_GT(shell, 0);
    ASSERT_GE(session_members(shell).size(), 4u) << strsignal(signal);
    EXPECT_EQ(server.terminate(signal), 0) << strsignal(signal);
    // Killed at the end, they may still be on their way out for a moment.
    for (int i = 0; i < 50 && !session_members(shell).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(session_members(shell), std::vector<int>{}) << strsignal(signal);
  }
}

// A port nothing listens on at the moment.
std::uint16_t free_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::address_v4::loopback(), 0});
  return probe.local_endpoint().port();
}

// Servers as dev scripts start them: in the background of their script, in a session of their
// own, ignoring every polite signal, under nohup, detached by a subshell, and a Storybook
// server. Each writes its process id into "<form>.pid" once it listens on its port.
constexpr std::pair<const char*, const char*> kServerForms[] = {
    {"background", "sh -c '$S & sleep 1000'"},
    {"setsid", "sh -c 'setsid -f $S; sleep 1000'"},
    {"stubborn", "sh -c 'trap \"\" HUP TERM INT; $S'"},
    {"nohup", "sh -c 'nohup $S >/dev/null 2>&1 & sleep 1000'"},
    {"subshell", "sh -c '($S &); sleep 1000'"},
    {"storybook", "$S"},
};

// However the server ends (a stop signal, also while a command task still runs, or SIGKILL),
// within 5 s no server that a run or Storybook started is left and every port is free.
TEST(ServeBinary, NothingARunOrStorybookStartedOutlivesTheServer) {
  struct Row {
    const char* name;
    int signal;
    bool task_running;
  } rows[] = {{"SIGTERM", SIGTERM, false}, {"SIGTERM during a task", SIGTERM, true}, {"SIGKILL", SIGKILL, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir data;
    write_file(data / "server.py", kPortServerScript);
    ServeProcess server(data.path(), {.env = {{"HOME", data.str()}, {"SHELL", "/bin/bash"}}});
    WsClient page(server.port, token_of(server.url), origin(server.port));
    std::vector<std::uint16_t> ports;
    int id = 0;
    for (const auto& [name, form] : kServerForms) {
      const std::uint16_t port = free_port();
      std::string command = form;
      command.replace(command.find("$S"), 2, "python3 server.py " + std::to_string(port) + " " + name + ".pid");
      Json args = {{"projectId", name}, {"path", data.str()}, {"command", command}, {"port", port}};
      if (std::string_view(name) == "storybook") {
        EXPECT_NE(page.call(++id, "open_storybook", args.dump()).find("\"ok\""), std::string::npos);
      } else {
        args.update({{"projectName", name}, {"projectType", "Node"}, {"preferred", port}});
        EXPECT_NE(page.call(++id, "start_project", args.dump()).find("\"ok\""), std::string::npos) << name;
      }
      ports.push_back(port);
    }
    if (row.task_running) {
      // Waits a minute for a port that nothing will ever serve.
      Json never = {{"projectId", "never"}, {"path", data.str()}, {"command", "sleep 1000"},
                    {"port", free_port()}};
      page.send(R"({"id":99,"cmd":"open_storybook","args":)" + never.dump() + "}");
    }
    std::vector<int> pids;
    for (const auto& [name, form] : kServerForms) {
      const fs::path file = data / (std::string(name) + ".pid");
      for (int i = 0; i < 1500 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_TRUE(fs::exists(file)) << name;
      pids.push_back(std::atoi(read_file(file).c_str()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the watcher has looked once

    const auto ended_at = std::chrono::steady_clock::now();
    server.terminate(row.signal);
    const auto deadline = ended_at + std::chrono::seconds(5);
    for (std::size_t i = 0; i < pids.size(); ++i) {
      while (platform::process_started(pids[i]) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      EXPECT_FALSE(platform::process_started(pids[i])) << kServerForms[i].first;
      EXPECT_FALSE(ports::probe_port(ports[i])) << kServerForms[i].first;
    }
  }
}

}  // namespace
}  // namespace orlesk::serve
