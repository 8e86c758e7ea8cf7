// The process tree read from /proc, and children that own their tree: what they daemonise
// (setsid, a double fork) stays theirs and is ended with them.
#include "platform/process_tree.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/process.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::platform {
namespace {

using namespace std::chrono_literals;
using orlesk::testing::TempDir;
using orlesk::testing::wait_until;

TEST(ProcessTreeTest, DescendantsFollowParentsAndSurviveACycle) {
  // 1 ─ 2 ─ 3 ─ 4, 2 ─ 5; 7 ⇄ 8 (ids reused while the table was read); 9 elsewhere.
  std::vector<ProcessEntry> table = {{.id = 2, .parent = 1}, {.id = 3, .parent = 2}, {.id = 4, .parent = 3},
                                     {.id = 5, .parent = 2}, {.id = 7, .parent = 8}, {.id = 8, .parent = 7},
                                     {.id = 9, .parent = 6}};
  auto sorted = [](std::vector<int> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  EXPECT_EQ(sorted(descendants_in(table, {1})), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(sorted(descendants_in(table, {3, 5})), (std::vector<int>{4}));
  EXPECT_EQ(sorted(descendants_in(table, {7})), (std::vector<int>{8}));
  EXPECT_TRUE(descendants_in(table, {4}).empty());
}

TEST(ProcessTreeTest, StartTimesTellAProcessFromOneThatEndedAndWasReaped) {
  const auto before = process_clock_now();
  Process child = Process::start({.program = "sleep", .args = {"5"}}).value();
  auto started = process_started(child.id());
  ASSERT_TRUE(started);
  EXPECT_GE(*started, before);
  EXPECT_LE(*started, process_clock_now());
  auto listed = list_processes();
  auto self = std::find_if(listed.begin(), listed.end(), [&](const ProcessEntry& e) { return e.id == child.id(); });
  ASSERT_NE(self, listed.end());
  EXPECT_EQ(self->parent, ::getpid());
  EXPECT_EQ(self->started, *started);

  ASSERT_TRUE(child.kill());
  ASSERT_TRUE(child.wait());
  EXPECT_EQ(process_started(child.id()), std::nullopt);
  EXPECT_EQ(process_started(-1), std::nullopt);
}

// Each form writes the id of the process that outlives the script into "pids": in the
// background, in a session of its own, detached by a subshell, and ignoring SIGTERM.
TEST(ProcessTreeTest, AChildThatOwnsItsTreeIsEndedWithEverythingItDaemonised) {
  TempDir dir;
  const std::string script =
      "sleep 1000 & echo plain $! >>pids; "
      "setsid -f sh -c 'echo setsid $$ >>pids; exec sleep 1000'; "
      "(sh -c 'echo orphan $$ >>pids; exec sleep 1000' &); "
      "sh -c 'trap \"\" TERM; echo deaf $$ >>pids; while :; do sleep 1; done' & "
      "exec sleep 1000";
  for (bool force : {false, true}) {
    std::filesystem::remove(dir / "pids");
    Process tree = Process::start({.program = "sh", .args = {"-c", script}, .cwd = dir.path(),
                                   .stdout_mode = Stdio::Null, .stderr_mode = Stdio::Null, .own_tree = true})
                       .value();
    // The four append in whatever order they run, each under its own name.
    std::map<std::string, int> pids;
    ASSERT_TRUE(wait_until([&] {
      std::istringstream in(orlesk::testing::read_file(dir / "pids"));
      pids.clear();
      std::string name;
      for (int pid; in >> name >> pid;) pids[name] = pid;
      return pids.size() == 4;
    }));
    for (const auto& [name, pid] : pids) EXPECT_TRUE(process_started(pid)) << name;

    tree.end_tree(force);
    if (!force) {
      // SIGTERM: all but the one ignoring it end.
      EXPECT_TRUE(wait_until([&] { return process_started(pids["plain"]) == std::nullopt; }));
      EXPECT_TRUE(process_started(pids["deaf"]));
      tree.end_tree(true);
    }
    for (const auto& [name, pid] : pids) {
      EXPECT_TRUE(wait_until([&] { return !process_started(pid); }, 5s)) << name;
    }
    EXPECT_TRUE(tree.wait());
  }
}

}  // namespace
}  // namespace orlesk::platform
