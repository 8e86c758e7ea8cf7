// save_project_env through the built program's command surface.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/process.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::commands {
namespace {

namespace fs = std::filesystem;
using orlesk::testing::read_file;
using orlesk::testing::TempDir;

TEST(EnvCall, SavesAndRefuses) {
  TempDir project;
  fs::create_directories(project / "node");
  Json args = {{"path", (project / "node").string()}, {"projectType", "Node"}, {"file", ".env"},
               {"key", "API_URL"}, {"value", "http://x"}};
  auto saved = orlesk::testing::orlesk_call("save_project_env", args);
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(read_file(project / "node/.env"), "API_URL=http://x\n");
  EXPECT_EQ(saved.json(), Json::parse(R"({"path":".env","format":"dotenv","label":".env",
                                          "variables":[{"key":"API_URL","value":"http://x"}]})"));

  Json outside = args;
  outside["file"] = "../x";
  auto refused = orlesk::testing::orlesk_call("save_project_env", outside);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("This file is not an environment file for the project"), std::string::npos) << refused.err;
  Json line_break = args;
  line_break["value"] = "a\nb";
  auto broken = orlesk::testing::orlesk_call("save_project_env", line_break);
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("Value cannot contain line breaks"), std::string::npos) << broken.err;

  EXPECT_FALSE(fs::exists(project / "x"));
  EXPECT_EQ(read_file(project / "node/.env"), "API_URL=http://x\n");
}

// The temporary files of a save (`..env.orlesk-XXXXXX`) beside the .env.
std::vector<fs::path> save_temps(const fs::path& folder) {
  std::vector<fs::path> temps;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("..env.orlesk-")) temps.push_back(entry.path());
  }
  return temps;
}

TEST(EnvCall, SavesKilledMidWriteLeaveNothingOthersCanReadAndTheNextListingClearsThem) {
  const char* binary = std::getenv("ORLESK_BINARY");
  ASSERT_NE(binary, nullptr);
  TempDir project, data;
  // A large file keeps each save busy writing for a while: the kills land in the middle.
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "KEY_" + std::to_string(i) + "=value-" + std::to_string(i) + "\n";
  orlesk::testing::write_file(project / ".env", text);
  fs::permissions(project / ".env", fs::perms(0644));

  int killed_mid_write = 0;
  for (int round = 0; round < 20; ++round) {
    Json args = {{"path", project.str()}, {"projectType", "Node"}, {"file", ".env"},
                 {"key", "SECRET"}, {"value", "s3cret-" + std::to_string(round)}};
    auto before = save_temps(project.path()).size();
    auto started = platform::Process::start({.program = binary,
                                             .args = {"call", "save_project_env", args.dump()},
                                             .env = {{"XDG_DATA_HOME", data.str()}},
                                             .stdout_mode = platform::Stdio::Null,
                                             .stderr_mode = platform::Stdio::Null});
    ASSERT_TRUE(started) << started.error().message;
    auto& process = *started;
    // Kill it as soon as its temporary file shows (or at once, when it is already done).
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < until;) {
      if (save_temps(project.path()).size() > before) {
        ++killed_mid_write;
        break;
      }
      auto ended = process.try_wait();
      if (!ended || *ended) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    (void)process.kill();
    (void)process.wait();
  }
  EXPECT_GT(killed_mid_write, 0);

  // Nothing beside the .env shows anyone else its text, and the .env is whole.
  auto temps = save_temps(project.path());
  EXPECT_FALSE(temps.empty());
  for (const auto& entry : fs::directory_iterator(project.path())) {
    if (entry.path().filename() == ".env") continue;
    struct stat st {};
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << entry.path() << " mode " << std::oct << (st.st_mode & 07777);
  }
  std::string saved = read_file(project / ".env");
  EXPECT_TRUE(saved.starts_with(text)) << "the .env lost lines";

  // A minute later they are stale: the next listing removes them, and only them (a young one
  // may belong to a save still running).
  for (const auto& temp : temps) fs::last_write_time(temp, fs::file_time_type::clock::now() - std::chrono::minutes(2));
  orlesk::testing::write_file(project / "..env.orlesk-young1", "KEY=young\n");
  auto listed = orlesk::testing::orlesk_call("list_project_env", {{"path", project.str()}, {"projectType", "Node"}});
  ASSERT_EQ(listed.status, 0) << listed.err;
  for (const auto& temp : temps) EXPECT_FALSE(fs::exists(temp)) << temp;
  EXPECT_TRUE(fs::exists(project / "..env.orlesk-young1"));
  EXPECT_EQ(read_file(project / ".env"), saved);
}

}  // namespace
}  // namespace orlesk::commands
