/*
 * Shared test helpers: a self-removing temporary folder, whole-file reads and writes, /bin/sh
 * commands run through popen with standard output and error merged, git repository setup, and a
 * run of the built orlesk binary with its outputs captured in files. Commands are built as
 * strings, so each path or text placed into them goes through shell_quote. git_init,
 * git_commit_all and orlesk_call build on sh_ok or system, while session_members reads /proc
 * directly. TempDir and write_file throw on failure, while sh_ok and orlesk_call report gtest
 * failures instead.
 */
#include "testing/fixtures.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <sys/wait.h>

namespace orlesk::testing {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  // `create_directory` returns false when the name already exists, so a clash just draws another
  // random name, up to 100 times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("orlesk-test-" + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      // The path is resolved, so it matches the folder a child process reports with `pwd`.
      path_ = std::filesystem::canonical(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make read-only folders removable again before removing them.
  ::system(("chmod -R u+rwx " + shell_quote(path_.string()) + " 2>/dev/null").c_str());
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Checking the stream after writing catches both a failed open and a failed write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each quote closes the quoted run, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

ShellResult sh(const std::string& command, const std::filesystem::path& cwd) {
  // With cwd /tmp/x and command `ls`, this gives `( cd '/tmp/x' && { ls` then `}` and `) 2>&1` on
  // following lines; the newlines keep a trailing `#` comment in the command from swallowing the
  // closing braces.
  std::string full = cwd.empty() ? command : "cd " + shell_quote(cwd.string()) + " && { " + command + "\n}";
  full = "( " + full + "\n) 2>&1";
  ShellResult result;
  FILE* pipe = ::popen(full.c_str(), "r");
  // If popen fails, the result keeps status -1 and empty output.
  if (pipe == nullptr) return result;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) result.output.append(buf.data(), n);
  int status = ::pclose(pipe);
  // A command ended by a signal reports -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string sh_ok(const std::string& command, const std::filesystem::path& cwd) {
  auto result = sh(command, cwd);
  // The output is returned even on failure, so the test can go on.
  EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
  return result.output;
}

void git_init(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  sh_ok("git init -q -b main && git config user.name Test && git config user.email test@example.com && "
        "git config commit.gpgsign false",
        dir);
}

void git_commit_all(const std::filesystem::path& dir, const std::string& message) {
  // `--allow-empty` lets the commit succeed when nothing has changed.
  sh_ok("git add -A && git commit -q --allow-empty -m " + shell_quote(message), dir);
}

CallResult orlesk_call(const std::string& command, const Json& args) {
  const char* binary = std::getenv("ORLESK_BINARY");
  CallResult result;
  // The failure is non-fatal; the result keeps status -1 and empty outputs.
  if (binary == nullptr) {
    ADD_FAILURE() << "ORLESK_BINARY is not set";
    return result;
  }
  TempDir io;
  auto out = io / "out";
  auto err = io / "err";
  // Its data folder is a temporary one, never the real home's.
  std::string line = "XDG_DATA_HOME=" + shell_quote((io / "data").string()) + " " + shell_quote(binary) + " call " +
                     shell_quote(command) + " " + shell_quote(args.dump()) +
                     " >" + shell_quote(out.string()) + " 2>" + shell_quote(err.string()) + " </dev/null";
  int status = std::system(line.c_str());
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = read_file(out);
  result.err = read_file(err);
  return result;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // `done` is checked before the deadline, so it runs at least once even with a zero limit.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<int> session_members(int sid) {
  std::vector<int> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_file(entry.path() / "stat");
    // The command name sits in parentheses and may hold spaces or ')', so the fields after the
    // last ')' are state, parent, group and session; an entry whose process has gone reads empty
    // and is skipped.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0, group = 0, session = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d %d %d", &state, &ppid, &group, &session) == 4 &&
        session == sid && state != 'Z') {
      out.push_back(std::stoi(name));
    }
  }
  return out;
}

// The pid is written to a temporary file and then renamed, so a reader never sees a partly written
// pid file.
const char* const kPortServerScript = R"PY(
import os, socket, sys
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(8)
with open(sys.argv[2] + ".tmp", "w") as f: f.write(str(os.getpid()))
os.rename(sys.argv[2] + ".tmp", sys.argv[2])
while True: s.accept()[0].close()
)PY";

}  // namespace orlesk::testing
