// Server-command words, the composition table and port-flag rewriting, from the shared rules table.
#include "domain/run_command/run_command.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "domain/common/json.hpp"
#include "domain/common/project_type.hpp"
#include "domain/common/white_space.hpp"

namespace orlesk::run_command {
namespace {

// The rows live in tests/data/run_commands.json, which the preview bridge's test reads too.
const Json& rules() {
  static const Json data = [] {
    std::ifstream in(ORLESK_RUN_RULES, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str(), nullptr, false);
  }();
  return data;
}

const Json& rows(const char* table) {
  static const Json none = Json::array();
  const Json& data = rules();
  EXPECT_TRUE(data.is_object() && data.contains(table)) << "run_commands.json has no table " << table;
  return data.is_object() && data.contains(table) ? data[table] : none;
}

std::string text(const Json& row, const char* key) { return row.at(key).get<std::string>(); }
std::uint16_t port(const Json& row, const char* key) { return row.at(key).get<std::uint16_t>(); }
// As start_project reads the type: a name that is not exactly a type's composes as Unknown.
ProjectType type(const Json& row) { return project_type_from_name(text(row, "type")).value_or(ProjectType::kUnknown); }

TEST(RunCommandTest, ComposesTheTypedCommandLine) {
  ASSERT_FALSE(rows("compositions").empty());
  for (const auto& c : rows("compositions")) {
    std::string trimmed(trim_white_space(text(c, "command")));
    EXPECT_EQ(compose_run_command(trimmed, type(c), port(c, "preferred"), port(c, "booked")), text(c, "typed"))
        << text(c, "type") << " / " << text(c, "command");
  }
}

TEST(RunCommandTest, TrimsUnicodeWhiteSpace) {
  ASSERT_FALSE(rows("trims").empty());
  for (const auto& c : rows("trims")) EXPECT_EQ(trim_white_space(text(c, "text")), text(c, "trimmed")) << text(c, "text");
}

TEST(RunCommandTest, RewritesPortFlags) {
  ASSERT_FALSE(rows("port_flags").empty());
  for (const auto& c : rows("port_flags")) {
    // A null row: the command has no port option with a value.
    auto expected = c.at("rewritten").is_null() ? std::nullopt : std::optional(text(c, "rewritten"));
    EXPECT_EQ(rewrite_port_flags(text(c, "command"), 4321), expected) << text(c, "command");
  }
  // Every composition row with a port option agrees with the rewrite alone.
  for (const auto& c : rows("compositions")) {
    std::string command(trim_white_space(text(c, "command")));
    auto rewritten = rewrite_port_flags(command, port(c, "booked"));
    if (rewritten && is_server_command(command) && port(c, "booked") != port(c, "preferred")) {
      EXPECT_EQ(*rewritten, text(c, "typed")) << command;
    }
  }
}

TEST(RunCommandTest, AppendsThePortFlagOfTheProjectType) {
  ASSERT_FALSE(rows("appended_flags").empty());
  for (const auto& c : rows("appended_flags")) {
    EXPECT_EQ(append_port_flag(text(c, "command"), type(c), port(c, "port")), text(c, "result"))
        << text(c, "type") << " / " << text(c, "command");
  }
}

TEST(RunCommandTest, RecognisesServerCommands) {
  ASSERT_FALSE(rows("server_commands").empty());
  for (const auto& c : rows("server_commands")) {
    EXPECT_EQ(is_server_command(text(c, "command")), c.at("server").get<bool>()) << text(c, "command");
  }
}

}  // namespace
}  // namespace orlesk::run_command
