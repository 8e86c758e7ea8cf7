// The shell services: their answers, their refusals, and what they hand to the system.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hosts/bridge/shell_services.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::bridge {
namespace {

namespace fs = std::filesystem;

// With `extensions` set to code-workspace, the one folder "a" must come back under folders and the
// one workspace file under files, each in its own array beside the listed path and its parent.
TEST(ShellServices, ListFoldersAnswersTheWireShape) {
  testing::TempDir dir;
  fs::create_directories(dir / "p" / "a");
  testing::write_file(dir / "p" / "w.code-workspace", "{}");
  // The data folder does not exist yet, and open_url is null because nothing in this test opens a
  // URL.
  ShellServices services({.data_dir = dir / "data", .open_url = nullptr});
  auto answer = services.call("plugin:fs|list_folders",
                              {{"path", (dir / "p").string()}, {"extensions", Json::array({"code-workspace"})}});
  ASSERT_TRUE(answer) << answer.error().message;
  // The expected paths go through fs::canonical, so the answer must carry resolved paths, not the
  // path exactly as it was passed in.
  EXPECT_EQ(*answer, Json({{"path", fs::canonical(dir / "p").string()},
                           {"parent", fs::canonical(dir.path()).string()},
                           {"folders", Json::array({"a"})},
                           {"files", Json::array({"w.code-workspace"})}}));
}

// Every refusal names the call and the argument, and nothing runs.
TEST(ShellServices, BadArgumentsAreRefusedByName) {
  testing::TempDir dir;
  ShellServices services({.data_dir = dir / "data", .open_url = nullptr});
  struct Case {
    const char* name;
    Json args;
    const char* expected;
  };
  // Each case is a command, its arguments and a piece the error must contain. Short pieces such as
  // "`extensions`" only check that the offending argument is named. The cases cover wrong JSON
  // types, a missing key, arguments that are not an object, and an unknown command.
  const Case cases[] = {
      {"plugin:fs|list_folders", {{"path", 5}}, "invalid args `path` for command `plugin:fs|list_folders`"},
      {"plugin:fs|list_folders", {{"path", ""}, {"extensions", "code-workspace"}}, "`extensions`"},
      {"plugin:fs|list_folders", {{"path", ""}, {"extensions", {1}}}, "`extensions`"},
      {"plugin:dialog|open", {{"directory", "yes"}}, "invalid args `directory` for command `plugin:dialog|open`"},
      {"plugin:dialog|open", {{"filters", {"code-workspace"}}}, "`filters`"},
      {"plugin:dialog|open", {{"filters", {{{"name", "W"}, {"extensions", "x"}}}}}, "`extensions`"},
      {"plugin:opener|open_url", Json::object(), "invalid args `url` for command `plugin:opener|open_url`"},
      {"plugin:store|get", {{"store", "a.bin"}}, "invalid args `key` for command `plugin:store|get`"},
      {"plugin:store|get", Json::array(), "plugin:store|get needs an argument object"},
      {"plugin:opener|nope", Json::object(), "plugin:opener|nope not found"},
  };
  for (const auto& c : cases) {
    auto answer = services.call(c.name, c.args);
    // ASSERT_FALSE ends the loop at the first call that unexpectedly succeeds, printing that
    // call's name and arguments.
    ASSERT_FALSE(answer) << c.name << " " << c.args;
    EXPECT_NE(answer.error().message.find(c.expected), std::string::npos) << answer.error().message;
  }
  // The data folder is still absent, so none of the refused calls wrote anything to disk.
  EXPECT_FALSE(fs::exists(dir / "data"));
}

TEST(ShellServices, DialogWithoutADisplayAsksThePageToPick) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // The values are copied into strings before unsetenv, since a pointer returned by getenv may not
  // stay valid once the environment changes.
  std::string saved_display = display ? display : "", saved_wayland = wayland ? wayland : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  testing::TempDir dir;
  ShellServices services({.data_dir = dir.path(), .open_url = nullptr});
  // With neither display variable set, the dialog cannot open a window; the service answers
  // {"unavailable": true} instead of an error, leaving the choice to the page.
  auto answer = services.call("plugin:dialog|open", {{"directory", true}, {"multiple", false}, {"title", "Choose a folder of projects"}});
  // The variables are restored before the assertions, because a failing ASSERT returns from the
  // test and would leave them unset for later tests.
  if (display) ::setenv("DISPLAY", saved_display.c_str(), 1);
  if (wayland) ::setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(*answer, Json({{"unavailable", true}}));
}

TEST(ShellServices, OpenerPassesOnlyAcceptedUrls) {
  testing::TempDir dir;
  std::vector<std::string> opened;
  // The callback records every URL that reaches it, so `opened` shows exactly what the service let
  // through.
  ShellServices services({.data_dir = dir.path(), .open_url = [&](const std::string& url) -> Status {
                            opened.push_back(url);
                            return {};
                          }});
  // The spaces around the URL are trimmed before it is handed on, as the final check of `opened`
  // shows.
  EXPECT_TRUE(services.call("plugin:opener|open_url", {{"url", " https://example.com/docs "}}));
  auto file = services.call("plugin:opener|open_url", {{"url", "file:///bin/sh"}});
  ASSERT_FALSE(file);
  EXPECT_NE(file.error().message.find("Only http, https and mailto"), std::string::npos);
  EXPECT_FALSE(services.call("plugin:opener|open_url", {{"url", "javascript:alert(1)"}}));
  // Only the https URL arrived; the file: and javascript: URLs were refused before the callback
  // ran.
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/docs"});
}

}  // namespace
}  // namespace orlesk::bridge
