// The document commands through the built program.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "infrastructure/ports/probe_port.hpp"
#include "platform/process_tree.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::commands {
namespace {

using testing::TempDir;
using testing::write_file;

// The README ends in a byte that is not valid UTF-8. The call must still succeed, and that byte
// must come back as the Unicode replacement character (the three bytes expected below). It must
// not fail the read or pass the raw byte through.
TEST(DocsCall, ReadProjectDocAnswersTheText) {
  TempDir dir;
  write_file(dir / "README.md", "# Title\n\xff");
  auto call = testing::orlesk_call("read_project_doc", {{"path", dir.str()}, {"kind", "readme"}});
  ASSERT_EQ(call.status, 0) << call.err;
  EXPECT_EQ(call.json(), "# Title\n\xEF\xBF\xBD");
}

// Although [::1] is a loopback address, the command refuses it with status 1 and the local-URL
// message.
TEST(DocsCall, OpenDocWindowRefusesTheIpv6Loopback) {
  auto call = testing::orlesk_call(
      "open_doc_window", {{"projectId", "web"}, {"title", "t"}, {"url", "http://[::1]:6006/"}, {"kind", "storybook"}});
  EXPECT_EQ(call.status, 1);
  EXPECT_NE(call.err.find("Only a local http URL can be opened"), std::string::npos) << call.err;
}

TEST(DocsCall, OpenStorybookOnAServedPortAnswersAtOnceAndStartsNothing) {
  boost::asio::io_context io;
  // Binding port 0 lets the system choose a free port. The acceptor stays open for the whole test,
  // so something is already listening on that port when open_storybook runs.
  boost::asio::ip::tcp::acceptor served(io, {boost::asio::ip::address_v4::loopback(), 0});
  const std::uint16_t port = served.local_endpoint().port();
  TempDir dir;
  // If the command ran, it would create a file named started in the project folder. Checking below
  // that the file is absent shows that a served port gets its URL without the command being run.
  auto call = testing::orlesk_call("open_storybook", {{"projectId", "web"},
                                                      {"path", dir.str()},
                                                      {"command", "echo > started"},
                                                      {"port", port}});
  ASSERT_EQ(call.status, 0) << call.err;
  EXPECT_EQ(call.json(), "http://127.0.0.1:" + std::to_string(port));
  EXPECT_FALSE(std::filesystem::exists(dir / "started"));
}

// A server that leaves a copy of itself in a session of its own, which writes its id and listens.
constexpr const char* kDaemonServer = R"PY(
import os, socket, sys, time
if os.fork() == 0:
    os.setsid()
    with open("pid", "w") as f: f.write(str(os.getpid()))
    s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(8)
    while True: s.accept()[0].close()
while True: time.sleep(1)
)PY";

TEST(DocsCall, TheEndOfCallEndsTheStorybookServerItStartedAndStopAnswersNull) {
  TempDir dir;
  write_file(dir / "server.py", kDaemonServer);
  boost::asio::io_context io;
  std::uint16_t port = 0;
  {
    // The probe acceptor closes at the end of this block, so the chosen port is free again for the
    // server script to bind.
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::address_v4::loopback(), 0});
    port = probe.local_endpoint().port();
  }
  // The script forks a child that calls setsid, which puts the child outside the started process's
  // session. The test checks that ending the call ends that child too.
  auto call = testing::orlesk_call("open_storybook", {{"projectId", "web"},
                                                      {"path", dir.str()},
                                                      {"command", "python3 server.py " + std::to_string(port)},
                                                      {"port", port}});
  ASSERT_EQ(call.status, 0) << call.err;
  // The forked child writes this pid file. If the value is missing or unparsable, atoi gives 0 and
  // the next assertion fails.
  const int pid = std::atoi(testing::read_file(dir / "pid").c_str());
  ASSERT_GT(pid, 0);
  // Polls up to 250 times at 20 ms each, about five seconds, and stops as soon as the child is
  // gone.
  for (int i = 0; i < 250 && platform::process_started(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(platform::process_started(pid));
  // The port no longer answers, so its listener ended with the process.
  EXPECT_FALSE(ports::probe_port(port));

  // The server is already gone when a fresh process asks to stop it, and the answer is still
  // status 0 with JSON null.
  auto stop = testing::orlesk_call("stop_storybook", {{"projectId", "web"}});
  ASSERT_EQ(stop.status, 0) << stop.err;
  EXPECT_EQ(stop.json(), nullptr);
}

}  // namespace
}  // namespace orlesk::commands
