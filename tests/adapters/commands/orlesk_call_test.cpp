// `orlesk call`: the result on standard output, or the error text on standard error with
// exit status 1.
#include <gtest/gtest.h>

#include "testing/fixtures.hpp"

namespace orlesk::commands {
namespace {

TEST(CommandLineTest, CallPrintsResultOrErrorWithStatus) {
  auto ok = testing::orlesk_call("list_ports", Json::object());
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, "[]\n");

  auto bad = testing::orlesk_call("resize_pty", Json::parse(R"({"projectId":"x","cols":70000,"rows":1})"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("cols"), std::string::npos);

  auto unknown = testing::orlesk_call("Scan_folder", Json::object());
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("not found"), std::string::npos);
}

}  // namespace
}  // namespace orlesk::commands
