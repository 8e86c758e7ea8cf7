// The rule that writes Windows paths without the extended-length prefix, is_inside, and where
// the per-user data folder is.
#include "platform/paths.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace orlesk::platform {
namespace {

TEST(PathsTest, DropsTheExtendedLengthPrefixOnlyWhereThePlainFormMeansTheSame) {
  std::string long_tail(300, 'a');
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {R"(\\?\C:\Users\me\src\web)", R"(C:\Users\me\src\web)"},
      {R"(\\?\C:\)", R"(C:\)"},
      {R"(\\?\UNC\server\share\dir)", R"(\\server\share\dir)"},
      {R"(\\?\c:\Ünïcødé\😀)", R"(c:\Ünïcødé\😀)"},
      {R"(C:\already\plain)", R"(C:\already\plain)"},
      {R"(\\server\share)", R"(\\server\share)"},
      // Kept: the plain form would be cut short, renamed or mean a device.
      {R"(\\?\C:\)" + long_tail, R"(\\?\C:\)" + long_tail},
      {R"(\\?\C:\dir\trailing.)", R"(\\?\C:\dir\trailing.)"},
      {R"(\\?\C:\dir\trailing )", R"(\\?\C:\dir\trailing )"},
      {R"(\\?\C:\dir\..\x)", R"(\\?\C:\dir\..\x)"},
      {R"(\\?\C:\dir\NUL)", R"(\\?\C:\dir\NUL)"},
      {R"(\\?\C:\dir\con.txt)", R"(\\?\C:\dir\con.txt)"},
      {R"(\\?\C:\dir\Com7)", R"(\\?\C:\dir\Com7)"},
      {R"(\\?\C:\dir\COM0)", R"(C:\dir\COM0)"},
      {R"(\\?\C:\dir\console)", R"(C:\dir\console)"},
      {R"(\\?\C:\a/b)", R"(\\?\C:\a/b)"},
      {R"(\\?\C:)", R"(\\?\C:)"},
      {R"(\\?\Volume{0b1c}\dir)", R"(\\?\Volume{0b1c}\dir)"},
      {R"(\\?\UNC\server)", R"(\\?\UNC\server)"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_extended_length_prefix(c.in), c.out) << c.in;

  // The limit counts UTF-16 units: 259 fits, 260 does not.
  std::string fits = "C:\\" + std::string(256, 'b');
  EXPECT_EQ(strip_extended_length_prefix("\\\\?\\" + fits), fits);
  std::string too_long = "C:\\" + std::string(255, 'b') + "😀";  // the emoji is two units
  EXPECT_EQ(strip_extended_length_prefix("\\\\?\\" + too_long), "\\\\?\\" + too_long);
}

TEST(PathsTest, IsInsideComparesWholeComponents) {
  EXPECT_TRUE(is_inside("/a/b/c", "/a/b"));
  EXPECT_TRUE(is_inside("/a/b", "/a/b"));
  EXPECT_TRUE(is_inside("/a/b/c", "/a/b/"));
  EXPECT_FALSE(is_inside("/a/bc", "/a/b"));
  EXPECT_FALSE(is_inside("/a", "/a/b"));
}

#ifndef _WIN32
// A relative XDG_DATA_HOME or HOME would put the data folder wherever Orlesk was started from:
// only absolute ones count, and without HOME the user database's home folder does.
TEST(PathsTest, TheUserDataFolderComesOnlyFromAbsolutePaths) {
  std::optional<std::string> saved[2];
  const char* names[] = {"XDG_DATA_HOME", "HOME"};
  for (int i = 0; i < 2; ++i) {
    if (const char* value = std::getenv(names[i])) saved[i] = value;
  }
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    std::string expected;  // empty: the user database's home folder, then .local/share
  } cases[] = {
      {"/data", "/home/u", "/data"},
      {"", "/home/u", "/home/u/.local/share"},
      {"rel", "/home/u", "/home/u/.local/share"},
      {nullptr, "/home/u", "/home/u/.local/share"},
      {nullptr, "\xff", ""},
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 2; ++i) {
      const char* value = i == 0 ? c.xdg : c.home;
      if (value) ::setenv(names[i], value, 1);
      else ::unsetenv(names[i]);
    }
    const std::filesystem::path folder = user_data_folder();
    if (c.expected.empty()) {
      EXPECT_TRUE(folder.empty() || (folder.is_absolute() && folder.filename() == "share")) << folder;
    } else {
      EXPECT_EQ(folder, c.expected);
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (saved[i]) ::setenv(names[i], saved[i]->c_str(), 1);
    else ::unsetenv(names[i]);
  }
}
#endif

}  // namespace
}  // namespace orlesk::platform
