// The PATH entry rule: only absolute folders are searched, in order.
#include "platform/program_path.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlesk::platform {
namespace {

std::vector<std::string> entries(std::string_view value, char separator) {
  std::vector<std::string> out;
  for (const auto& folder : absolute_path_entries(value, separator)) out.push_back(folder.string());
  return out;
}

TEST(ProgramPath, OnlyAbsoluteEntriesCountInTheirOrder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(entries("/usr/local/bin:/usr/bin:/bin", ':'), (V{"/usr/local/bin", "/usr/bin", "/bin"}));
  EXPECT_EQ(entries(":bin:./x:../y:/b:", ':'), (V{"/b"}));  // empty and relative entries are passed over
  EXPECT_EQ(entries("", ':'), V{});
  EXPECT_EQ(entries("\"/q\":/r", ':'), (V{"/r"}));  // quotes are no part of a POSIX PATH
  EXPECT_EQ(entries("\"/q\";x;/r", ';'), (V{"/q", "/r"}));
}

}  // namespace
}  // namespace orlesk::platform
