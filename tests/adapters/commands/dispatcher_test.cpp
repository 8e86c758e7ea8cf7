// The command surface: names, argument rules, one answer per call, inline vs task execution.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "adapters/commands/dispatcher.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::commands {
namespace {

// 23 protocol names. Each one must be known, and the table size must equal this count, so a table
// that renamed or added a command fails.
const char* const kCommandNames[] = {
    "scan_folder",       "inspect_project",  "import_code_workspace", "read_project_doc", "open_doc_window",
    "read_project_git",  "list_git_branches", "plan_branch_switch",   "switch_branch",    "list_project_env",
    "save_project_env",  "delete_project_env", "open_shell",          "write_to_pty",     "resize_pty",
    "stop_project",      "start_project",    "list_ports",            "system_info",      "open_in_editor",
    "open_storybook",    "stop_storybook",   "read_projects_git"};

// Each test gets a fresh AppState and NullAppHandle, with a Dispatcher built over them.
class DispatcherTest : public ::testing::Test {
 protected:
  app::AppState state;
  host::NullAppHandle handle;
  Dispatcher dispatcher{state, handle, 4};
};

TEST_F(DispatcherTest, KnowsExactlyTheProtocolNames) {
  CommandTable table = make_command_table();
  // Equal counts plus every listed name being known means the table holds exactly these names,
  // since the list has no duplicates.
  EXPECT_EQ(table.size(), std::size(kCommandNames));
  for (const char* name : kCommandNames) EXPECT_TRUE(dispatcher.has(name)) << name;
}

TEST_F(DispatcherTest, RefusesUnknownNamesAndOtherLetterCase) {
  // Matching is exact: other letter case, a trailing space, an empty name and a plugin-style name
  // are all refused with "not found".
  for (const char* name : {"Scan_folder", "SCAN_FOLDER", "scan_folder ", "", "plugin:store|get"}) {
    auto answer = dispatcher.call(name, Json::object());
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_NE(answer.error.find("not found"), std::string::npos) << answer.error;
  }
}

TEST_F(DispatcherTest, ListPortsStartsEmpty) {
  auto answer = dispatcher.call("list_ports", Json::object());
  ASSERT_TRUE(answer.ok) << answer.error;
  // A fresh state holds no ports, and answer.json is the serialized text, so the test compares it
  // with "[]".
  EXPECT_EQ(answer.json, "[]");
}

// One argument check: the command, its JSON arguments, and the key expected to be named in the
// error.
struct ArgCase {
  const char* command;
  const char* args;
  const char* failing_key;  // nullptr: the arguments are accepted
};

// Port-sized integers, strings, booleans and optional strings, each accept/reject rule once.
const ArgCase kArgCases[] = {
    {"resize_pty", R"({"projectId":"x","cols":70000,"rows":1})", "cols"},
    {"resize_pty", R"({"projectId":"x","cols":-1,"rows":1})", "cols"},
    {"resize_pty", R"({"projectId":"x","cols":80.5,"rows":1})", "cols"},
    {"resize_pty", R"({"projectId":"x","cols":"80","rows":1})", "cols"},
    {"resize_pty", R"({"projectId":"x","cols":null,"rows":1})", "cols"},
    {"resize_pty", R"({"projectId":"x","cols":80,"rows":65536})", "rows"},
    {"resize_pty", R"({"projectId":"x","cols":0,"rows":65535})", nullptr},
    {"resize_pty", R"({"cols":70000})", "projectId"},  // first failing key in table order
    {"open_in_editor", R"({"path":"/tmp","command":null})", "command"},
    {"plan_branch_switch", R"({"path":"/","branch":"x","fetch":1})", "fetch"},
    {"plan_branch_switch", R"({"path":"/","branch":"x","fetch":null})", "fetch"},
    {"switch_branch", R"({"path":"/","branch":"x","base":5})", "base"},
    {"switch_branch", R"({"path":"/","branch":"x","base":null})", nullptr},
    {"switch_branch", R"({"path":"/","branch":"x"})", nullptr},
    {"start_project", R"({"projectId":"a","projectName":"b","projectType":"Node","command":"c","path":"/"})", "preferred"},
    {"start_project", R"({"projectId":"a","projectName":"b","projectType":"Node","command":"c","path":"/","preferred":1,"keepPort":-1})", "keepPort"},
    {"scan_folder", R"(null)", "path"},
    {"scan_folder", R"([])", "path"},
    {"stop_project", R"({"projectId":"x","preferred":"ignored"})", nullptr},
};

TEST_F(DispatcherTest, ReadsArgumentsInTableOrderAndNamesTheFirstFailingKey) {
  // The cases show the rules. cols and rows accept whole numbers from 0 to 65535 and refuse
  // strings, null, fractions and negatives. projectId is checked before cols. A null optional
  // command is refused, while a null base is accepted. start_project needs preferred. Non-object
  // arguments fail on the first key, and unknown extra keys are ignored.
  for (const auto& c : kArgCases) {
    auto answer = dispatcher.call(c.command, Json::parse(c.args));
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    if (c.failing_key == nullptr) {
      // Accepted arguments reach the command's work: any error is not an argument error.
      if (!answer.ok) {
        EXPECT_EQ(answer.error.find("invalid args"), std::string::npos) << answer.error;
      }
    } else {
      ASSERT_FALSE(answer.ok);
      // The error must name the failing key in backquotes and must also name the command.
      EXPECT_NE(answer.error.find(std::string("`") + c.failing_key + "`"), std::string::npos) << answer.error;
      EXPECT_NE(answer.error.find(c.command), std::string::npos) << answer.error;
    }
  }
}

// A NUL ends a path for the system, so "proj\0/../outside" would reach proj itself: every
// argument that names a file or folder refuses it before any work starts.
TEST_F(DispatcherTest, EveryPathArgumentRefusesANulCharacter) {
  namespace fs = std::filesystem;
  testing::TempDir tmp;
  testing::write_file(tmp / "proj/package.json", R"({"scripts":{"dev":"vite"}})");
  const std::string proj = (tmp / "proj").string();
  // The NUL sits between the real folder and "/../outside", so a system call would see only proj.
  const std::string bad = proj + std::string(1, '\0') + "/../outside";
  const Json env_args = {{"path", proj}, {"projectType", "Node"}, {"file", ".env.local"}, {"key", "K"}, {"value", "v"}};
  struct Case {
    const char* command;
    const char* key;  // the path argument that holds the NUL
    Json args;        // every other argument valid
  };
  // save_project_env and delete_project_env appear twice, once for each of their path arguments.
  const Case cases[] = {
      {"scan_folder", "path", Json::object()},
      {"inspect_project", "path", Json::object()},
      {"import_code_workspace", "path", Json::object()},
      {"read_project_doc", "path", {{"kind", "readme"}}},
      {"read_project_git", "path", Json::object()},
      {"list_git_branches", "path", Json::object()},
      {"plan_branch_switch", "path", {{"branch", "main"}, {"fetch", false}}},
      {"switch_branch", "path", {{"branch", "main"}}},
      {"list_project_env", "path", {{"projectType", "Node"}}},
      {"save_project_env", "path", env_args},
      {"save_project_env", "file", env_args},
      {"delete_project_env", "path", env_args},
      {"delete_project_env", "file", env_args},
      {"open_shell", "path", {{"projectId", "p"}}},
      {"start_project", "path",
       {{"projectId", "p"}, {"projectName", "p"}, {"projectType", "Node"}, {"command", "true"}, {"preferred", 0}}},
      {"open_in_editor", "path", {{"command", "true"}}},
      {"open_storybook", "path", {{"projectId", "p"}, {"command", "true"}, {"port", 6006}}},
  };
  for (const auto& c : cases) {
    Json args = c.args;
    // For the file key, a NUL-bearing relative name is used and path is reset to the valid folder,
    // so only file can fail.
    args[c.key] = std::string(c.key) == "file" ? ".env.local" + std::string(1, '\0') + "/../../x" : bad;
    if (std::string(c.key) == "file") args["path"] = proj;
    auto answer = dispatcher.call(c.command, args);
    SCOPED_TRACE(std::string(c.command) + " " + c.key);
    ASSERT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, std::string("invalid args `") + c.key + "` for command `" + c.command +
                                "`: a path must not contain a NUL character (\\u0000)");
  }
  // Nothing was written anywhere.
  std::vector<std::string> left;
  // Only proj and its package.json remain, so no command created a .env file, an outside folder or
  // anything else.
  for (const auto& entry : fs::recursive_directory_iterator(tmp.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"proj", "package.json"}));
}

TEST_F(DispatcherTest, AnswersEveryCallExactlyOnceUnderConcurrency) {
  std::atomic<int> answers{0};
  constexpr int kCalls = 200;
  for (int i = 0; i < kCalls; ++i) {
    // 200 calls are dispatched without waiting: odd i goes to list_ports and even i to the unknown
    // name, 100 each. The callback may run on other threads, hence the atomic counter.
    dispatcher.dispatch(i % 2 ? "list_ports" : "no_such", Json::object(), [&](Answer) { ++answers; });
  }
  // Polls for up to 500 × 10 ms = 5 s. The check below then catches lost answers, and any extra
  // answers that arrived by then.
  for (int i = 0; i < 500 && answers < kCalls; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(answers.load(), kCalls);
}

}  // namespace
}  // namespace orlesk::commands
