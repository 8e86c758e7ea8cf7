// open_storybook with real server programs (a small Python script) started through bash:
// an announced address, readiness by port, early exit, a time-out, a port already served,
// one process per project however many calls overlap, and stopping a server with what it
// daemonised.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "infrastructure/docs/storybook_processes.hpp"
#include "infrastructure/ports/probe_port.hpp"
#include "platform/process_tree.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::docs {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Modes: "announce" prints addresses (a non-local one first) and listens a second later;
// "quiet" listens without printing; "mute" announces but never listens; "fail" exits with 2;
// "daemon" leaves a copy of itself in a session of its own, which listens, and waits.
// Every start appends its pid to "pids" and its arguments and BROWSER to "started".
constexpr const char* kServer = R"PY(
import os, socket, sys, time
port, mode = int(sys.argv[1]), sys.argv[2]
with open("pids", "a") as f: f.write("%d\n" % os.getpid())
with open("started", "a") as f: f.write(" ".join(sys.argv[1:]) + " BROWSER=" + os.environ.get("BROWSER", "") + "\n")
if mode == "daemon":
    if os.fork() == 0:
        os.setsid()
        if os.fork() == 0:
            mode = "quiet"
            with open("pids", "a") as f: f.write("%d\n" % os.getpid())
        else:
            os._exit(0)
    else:
        while True: time.sleep(1)
if mode == "fail":
    print("cannot start", file=sys.stderr); sys.exit(2)
if mode in ("announce", "mute"):
    print("starting...", flush=True)
    print("On your network: http://192.168.1.5:%d/" % port, flush=True)
    print("\u2502   Local: http://localhost:%d/," % port, file=sys.stderr, flush=True)
if mode == "announce": time.sleep(1)
if mode == "mute":
    while True: time.sleep(1)
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", port)); s.listen(8)
while True:
    c, _ = s.accept(); c.close()
)PY";

// A listening socket on a free loopback port, closed with the object.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

std::uint16_t free_port() {
  Listener probe;
  return probe.port();
}

class StorybookTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::write_file(dir / "server.py", kServer); }
  void TearDown() override {
    for (int pid : pids()) ::kill(pid, SIGKILL);
  }

  StorybookRequest request(const std::string& id, std::uint16_t port, const std::string& mode) {
    return {id, dir.path(), "python3 server.py " + std::to_string(port) + " " + mode, port};
  }
  std::vector<int> pids() const {
    std::vector<int> out;
    std::istringstream in(testing::read_file(dir / "pids"));
    for (int pid; in >> pid;) out.push_back(pid);
    return out;
  }

  TempDir dir;
};

TEST_F(StorybookTest, AnswersTheLocalAddressTheServerAnnounces) {
  StorybookProcesses table;
  auto port = free_port();
  auto address = table.open(request("web", port, "announce"));
  ASSERT_TRUE(address.ok()) << address.error().message;
  EXPECT_EQ(*address, "http://localhost:" + std::to_string(port) + "/");
  EXPECT_EQ(testing::read_file(dir / "started"), std::to_string(port) + " announce --no-open BROWSER=none\n");
}

TEST_F(StorybookTest, AnswersTheDefaultAddressWhenOnlyThePortAnswers) {
  StorybookProcesses table;
  auto port = free_port();
  auto address = table.open(request("quiet", port, "quiet"));
  ASSERT_TRUE(address.ok()) << address.error().message;
  EXPECT_EQ(*address, "http://127.0.0.1:" + std::to_string(port));
}

TEST_F(StorybookTest, AServerThatExitsEarlyIsReportedAndStartedAfreshNextTime) {
  StorybookProcesses table;
  auto port = free_port();
  for (int attempt = 1; attempt <= 2; ++attempt) {
    auto address = table.open(request("web", port, "fail"));
    ASSERT_FALSE(address.ok());
    EXPECT_EQ(address.error().message, "Storybook stopped before it was ready: cannot start");
    EXPECT_EQ(pids().size(), static_cast<std::size_t>(attempt));
  }
}

TEST_F(StorybookTest, AnEarlyExitQuotesTheLastLinesItPrinted) {
  // The newest whole lines within 400 bytes: 43 numbered lines of 9 bytes and the reason (13).
  std::string numbered;
  for (int i = 158; i <= 200; ++i) numbered += "line " + std::to_string(i) + "\n";
  // A single line of 300 two-byte characters keeps its last 199: the cut falls inside one.
  std::string accents;
  for (int i = 0; i < 199; ++i) accents += "\xC3\xA9";
  struct Case {
    const char* what;
    const char* command;
    std::string quoted;  // what follows "Storybook stopped before it was ready"
  };
  const Case cases[] = {
      // Each command gets " --no-open" added, which false ignores.
      {"silent", "false", ""},
      {"runner missing", "no-such-runner storybook dev", ": bash: line 1: no-such-runner: command not found"},
      {"many lines", "for i in $(seq 1 200); do echo \"line $i\"; done >&2; echo 'x: not found' >&2; false",
       ": " + numbered + "x: not found"},
      {"one long line", "printf '\\303\\251%.0s' $(seq 300); false", ": " + accents},
  };
  StorybookProcesses table;
  for (const auto& c : cases) {
    auto address = table.open({c.what, dir.path(), c.command, free_port()});
    ASSERT_FALSE(address.ok()) << c.what;
    EXPECT_EQ(address.error().message, "Storybook stopped before it was ready" + c.quoted) << c.what;
  }
}

TEST_F(StorybookTest, APortAlreadyServedAnswersAtOnceAndStartsNothing) {
  Listener other;
  StorybookProcesses table;
  auto address = table.open(request("web", other.port(), "announce"));
  ASSERT_TRUE(address.ok());
  EXPECT_EQ(*address, "http://127.0.0.1:" + std::to_string(other.port()));
  EXPECT_TRUE(pids().empty());
}

TEST_F(StorybookTest, OverlappingAndRepeatedCallsShareOneProcess) {
  StorybookProcesses table;
  auto port = free_port();
  std::vector<std::future<Result<std::string>>> calls;
  for (int i = 0; i < 3; ++i)
    calls.push_back(std::async(std::launch::async, [&] { return table.open(request("web", port, "mute")); }));
  const std::string expected = "http://localhost:" + std::to_string(port) + "/";
  for (auto& call : calls) {
    auto address = call.get();
    ASSERT_TRUE(address.ok()) << address.error().message;
    EXPECT_EQ(*address, expected);
  }
  auto again = table.open(request("web", port, "mute"));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, expected);
  EXPECT_EQ(pids().size(), 1u);
  // Another project gets its own process.
  auto other_port = free_port();
  ASSERT_TRUE(table.open(request("docs", other_port, "mute")).ok());
  EXPECT_EQ(pids().size(), 2u);
}

TEST_F(StorybookTest, TimesOutButLeavesTheServerRunningAndWaitsForItAgain) {
  StorybookProcesses table({.limit = std::chrono::milliseconds(1500), .poll = std::chrono::milliseconds(100)});
  auto port = free_port();
  // Announces nothing local on stdout and never listens: python prints to a file instead.
  StorybookRequest silent{"web", dir.path(), "python3 server.py " + std::to_string(port) + " mute >/dev/null 2>&1", port};
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto address = table.open(silent);
    ASSERT_FALSE(address.ok());
    EXPECT_EQ(address.error().message, "Storybook did not start");
  }
  // On a busy machine the one server may write its pid only after both time-outs.
  for (int waited = 0; pids().empty() && waited < 300; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(pids().size(), 1u);
  EXPECT_EQ(::kill(pids()[0], 0), 0) << "the server was stopped";
}

TEST_F(StorybookTest, AFolderThatCannotBeEnteredAnswersItsPathAndTheSystemText) {
  StorybookProcesses table;
  auto address = table.open({"web", dir / "missing", "true", free_port()});
  ASSERT_FALSE(address.ok());
  EXPECT_EQ(address.error().message, (dir / "missing").string() + ": No such file or directory");
}

using orlesk::testing::wait_until;

bool gone(int pid) { return !platform::process_started(pid); }

// Stop, and the end of the table (the program's end): the server and the copy it daemonised end,
// the port is free, and a call still waiting for the server is told.
TEST_F(StorybookTest, StopAndTheTablesEndEndTheServerWithWhatItDaemonised) {
  for (bool by_stop : {true, false}) {
    std::filesystem::remove(dir / "pids");
    auto port = free_port();
    std::optional<StorybookProcesses> table(std::in_place);
    auto opened = table->open(request("web", port, "daemon"));
    ASSERT_TRUE(opened) << opened.error().message;
    ASSERT_EQ(pids().size(), 2u);
    // Never ready: it prints nothing and never listens.
    auto other = request("other", free_port(), "mute");
    other.command += " >/dev/null 2>&1";
    auto waiting = std::async(std::launch::async, [&] { return table->open(other); });
    ASSERT_TRUE(wait_until([&] { return pids().size() == 3; }));

    if (by_stop) {
      table->stop("web");
      table->stop("other");
    } else {
      table->end_all();
    }
    auto answer = waiting.get();
    ASSERT_FALSE(answer) << *answer;
    EXPECT_EQ(answer.error().message, "Storybook was stopped");
    table.reset();
    for (int pid : pids()) EXPECT_TRUE(wait_until([&] { return gone(pid); }, std::chrono::seconds(5))) << pid;
    EXPECT_FALSE(ports::probe_port(port));
  }
}

}  // namespace
}  // namespace orlesk::docs
