// Server-command words, the composition table and port-flag rewriting, from the shared rules table.
#include "infrastructure/running/run_command.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "domain/common/json.hpp"
#include "infrastructure/running/running_sessions.hpp"

namespace orlesk::running {
namespace {

// The rows live in tests/data/run_commands.json, which the preview bridge's test reads too.
const Json& rules() {
  // Parsed once per test run and shared by every test below; without ORLESK_SOURCE_DIR the path is
  // taken relative to the working directory, and the third argument to parse turns off exceptions,
  // so a missing or malformed file surfaces through the is_object check in rows instead of
  // throwing.
  static const Json data = [] {
    const char* source = std::getenv("ORLESK_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(source ? source : ".") / "tests" / "data" / "run_commands.json",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str(), nullptr, false);
  }();
  return data;
}

const Json& rows(const char* table) {
  // A static empty array, so the returned reference stays valid when the table is absent.
  static const Json none = Json::array();
  const Json& data = rules();
  // EXPECT rather than ASSERT because this helper returns a value; the failure is recorded and the
  // empty fallback then stops the caller at its ASSERT_FALSE(empty).
  EXPECT_TRUE(data.is_object() && data.contains(table)) << "run_commands.json has no table " << table;
  return data.is_object() && data.contains(table) ? data[table] : none;
}

// at() throws on a missing key, so a malformed row fails the test instead of reading a default.
std::string text(const Json& row, const char* key) { return row.at(key).get<std::string>(); }
std::uint16_t port(const Json& row, const char* key) { return row.at(key).get<std::uint16_t>(); }

TEST(RunCommandTest, ComposesTheTypedCommandLine) {
  ASSERT_FALSE(rows("compositions").empty());
  for (const auto& c : rows("compositions")) {
    // The command is trimmed first, so rows may carry surrounding white space that
    // compose_run_command never sees.
    std::string trimmed(trim_white_space(text(c, "command")));
    EXPECT_EQ(compose_run_command(trimmed, text(c, "type"), port(c, "preferred"), port(c, "booked")), text(c, "typed"))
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
    // Every port_flags row is rewritten to the same port, 4321, so the expected texts are written
    // with that number.
    EXPECT_EQ(rewrite_port_flags(text(c, "command"), 4321), text(c, "rewritten")) << text(c, "command");
  }
  // Every composition row whose rewrite changes the command agrees with the rewrite alone.
  for (const auto& c : rows("compositions")) {
    std::string command = text(c, "command");
    std::string rewritten = rewrite_port_flags(command, port(c, "booked"));
    // Only rows where the rewrite alone changed a server command and the booked port differs from
    // the preferred one are compared; any other row may be composed differently, and the table
    // alone decides its typed text.
    if (rewritten != command && is_server_command(command) && port(c, "booked") != port(c, "preferred")) {
      EXPECT_EQ(rewritten, text(c, "typed")) << command;
    }
  }
}

TEST(RunCommandTest, AppendsThePortFlagOfTheProjectType) {
  ASSERT_FALSE(rows("appended_flags").empty());
  for (const auto& c : rows("appended_flags")) {
    EXPECT_EQ(append_port_flag(text(c, "command"), text(c, "type"), port(c, "port")), text(c, "result"))
        << text(c, "type") << " / " << text(c, "command");
  }
}

TEST(RunCommandTest, RecognisesServerCommands) {
  ASSERT_FALSE(rows("server_commands").empty());
  for (const auto& c : rows("server_commands")) {
    EXPECT_EQ(is_server_command(text(c, "command")), c.at("server").get<bool>()) << text(c, "command");
  }
}

TEST(RunningSessionsTest, StartedFlagLifecycle) {
  RunningSessions running;
  // Finishing a session that was never registered reports false.
  EXPECT_FALSE(running.finish_started("a"));
  running.mark_started("a");
  // Marking an unregistered session creates no entry.
  EXPECT_EQ(running.started("a"), std::nullopt);  // not registered: nothing happens
  running.register_run("a");
  EXPECT_FALSE(running.finish_started("a"));       // a prompt's finish before the start
  EXPECT_EQ(running.started("a"), false);
  running.mark_started("a");
  // Registering an already registered session starts over with the flag cleared.
  running.register_run("a");                       // a second start resets the flag
  EXPECT_EQ(running.started("a"), false);
  running.mark_started("a");
  // True only once the run was both registered and marked started; the entry is then removed.
  EXPECT_TRUE(running.finish_started("a"));
  EXPECT_EQ(running.started("a"), std::nullopt);
  running.register_run("b");
  // Unregistering drops the entry whatever its flag.
  running.unregister_run("b");
  EXPECT_EQ(running.started("b"), std::nullopt);
}

}  // namespace
}  // namespace orlesk::running
