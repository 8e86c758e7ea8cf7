// system_info through the built program, each run with a controlled environment.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <filesystem>

#include "testing/fixtures.hpp"

namespace orlesk::commands {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Runs `orlesk call system_info` under `env` with `env_prefix` (for example "-u HOME"). Its data
// folder is a temporary one whatever HOME says, so that no run makes one in the home folder, the
// working folder or the temporary folder.
Json system_info_with(const std::string& env_prefix) {
  const char* binary = std::getenv("ORLESK_BINARY");
  EXPECT_NE(binary, nullptr);
  TempDir data;
  auto result = testing::sh("env " + env_prefix + " XDG_DATA_HOME=" + testing::shell_quote(data.str()) + " " +
                            testing::shell_quote(binary ? binary : "orlesk") + " call system_info '{}'");
  EXPECT_EQ(result.status, 0) << result.output;
  return Json::parse(result.output, nullptr, false);
}

TEST(SystemInfo, AnswersEveryMemberInOrder) {
  Json info = system_info_with("");
  ASSERT_TRUE(info.is_object());
  std::vector<std::string> keys;
  for (const auto& [key, value] : info.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"app_version", "built_at", "os", "os_version", "arch", "home", "zsh",
                                            "oh_my_zsh", "starship", "bash_version"}));
  EXPECT_EQ(info["app_version"], "1.0.2");
  EXPECT_TRUE(info["built_at"].is_number_integer());
  EXPECT_GT(info["built_at"].get<std::int64_t>(), 1'600'000'000);
  EXPECT_EQ(info["os"], "linux");
  struct utsname names {};
  ASSERT_EQ(::uname(&names), 0);
  EXPECT_EQ(info["arch"], names.machine);
  EXPECT_EQ(info["starship"], false);
  EXPECT_TRUE(info["bash_version"].is_null());
  const bool has_zsh = fs::exists("/usr/bin/zsh") || fs::exists("/bin/zsh");
  EXPECT_EQ(info["zsh"].is_string(), has_zsh);
}

TEST(SystemInfo, OsVersionIsThePrettyNameOfOsRelease) {
  auto pretty = testing::sh(". /etc/os-release && printf '%s' \"$PRETTY_NAME\"");
  if (pretty.status != 0 || pretty.output.empty()) GTEST_SKIP() << "no /etc/os-release here";
  EXPECT_EQ(system_info_with("")["os_version"], pretty.output);
}

TEST(SystemInfo, HomeFallsBackToUserProfileAndFindsOhMyZshFileOnly) {
  TempDir profile;
  Json info = system_info_with("-u HOME USERPROFILE=" + testing::shell_quote(profile.str()));
  EXPECT_EQ(info["home"], profile.str());
  EXPECT_EQ(info["oh_my_zsh"], false);

  fs::create_directories(profile / ".oh-my-zsh" / "oh-my-zsh.sh");  // a folder, not a file
  EXPECT_EQ(system_info_with("HOME=" + testing::shell_quote(profile.str()))["oh_my_zsh"], false);
  fs::remove(profile / ".oh-my-zsh" / "oh-my-zsh.sh");
  testing::write_file(profile / ".oh-my-zsh" / "oh-my-zsh.sh", "# loader\n");
  EXPECT_EQ(system_info_with("HOME=" + testing::shell_quote(profile.str()))["oh_my_zsh"], true);
  // HOME wins over USERPROFILE.
  EXPECT_EQ(system_info_with("HOME=/nowhere USERPROFILE=" + testing::shell_quote(profile.str()))["home"], "/nowhere");
}

TEST(SystemInfo, NoHomeAtAllGivesNullAndNoOhMyZsh) {
  Json info = system_info_with("-u HOME -u USERPROFILE");
  EXPECT_TRUE(info["home"].is_null());
  EXPECT_EQ(info["oh_my_zsh"], false);
  // A home that is not valid UTF-8 counts as unset.
  EXPECT_TRUE(system_info_with("-u USERPROFILE HOME=$(printf '/tmp/\\377')")["home"].is_null());
}

}  // namespace
}  // namespace orlesk::commands
