// The document commands through the built program.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "testing/fixtures.hpp"

namespace orlesk::commands {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(DocsCall, ReadProjectDocAnswersTheText) {
  TempDir dir;
  write_file(dir / "README.md", "# Title\n\xff");
  auto call = testing::orlesk_call("read_project_doc", {{"path", dir.str()}, {"kind", "readme"}});
  ASSERT_EQ(call.status, 0) << call.err;
  EXPECT_EQ(call.json(), "# Title\n\xEF\xBF\xBD");
}

TEST(DocsCall, OpenDocWindowRefusesTheIpv6Loopback) {
  auto call = testing::orlesk_call(
      "open_doc_window", {{"projectId", "web"}, {"title", "t"}, {"url", "http://[::1]:6006/"}, {"kind", "storybook"}});
  EXPECT_EQ(call.status, 1);
  EXPECT_NE(call.err.find("Only a local http URL can be opened"), std::string::npos) << call.err;
}

TEST(DocsCall, OpenStorybookOnAServedPortAnswersAtOnceAndStartsNothing) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor served(io, {boost::asio::ip::address_v4::loopback(), 0});
  const std::uint16_t port = served.local_endpoint().port();
  TempDir dir;
  auto call = testing::orlesk_call("open_storybook", {{"projectId", "web"},
                                                      {"path", dir.str()},
                                                      {"command", "echo > started"},
                                                      {"port", port}});
  ASSERT_EQ(call.status, 0) << call.err;
  EXPECT_EQ(call.json(), "http://127.0.0.1:" + std::to_string(port));
  EXPECT_FALSE(std::filesystem::exists(dir / "started"));
}

}  // namespace
}  // namespace orlesk::commands
