// Test fixtures: temporary folders, files and shell commands. Real parts only.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "domain/common/json.hpp"

namespace orlesk::testing {

// A fresh folder under the system's temp folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Writes `text` to `path`, creating parent folders.
void write_file(const std::filesystem::path& path, const std::string& text);
// Reads the whole file (empty when it cannot be read).
std::string read_file(const std::filesystem::path& path);

struct ShellResult {
  int status = -1;     // exit status, or -1 when the command could not run
  std::string output;  // standard output and standard error together
};

// Runs `command` with /bin/sh in `cwd` (when not empty). For fixtures, not for code under test.
ShellResult sh(const std::string& command, const std::filesystem::path& cwd = {});
// As sh(), but fails the current test when the status is not 0.
std::string sh_ok(const std::string& command, const std::filesystem::path& cwd = {});
// Single-quotes `text` for /bin/sh.
std::string shell_quote(const std::string& text);

// Polls `done` every 20 ms until it holds (true) or `limit` passes (false).
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(15));

// The living (not zombie) processes of session `sid`, its leader included, read from /proc.
std::vector<int> session_members(int sid);

// A Python server for process tests: `python3 server.py PORT PIDFILE` listens on 127.0.0.1:PORT
// and then writes its process id into PIDFILE (atomically), and accepts until it is ended.
extern const char* const kPortServerScript;

// Makes `dir` a git repository on branch main with a local identity and no signing.
void git_init(const std::filesystem::path& dir);
// Stages everything in `dir` and commits with `message`.
void git_commit_all(const std::filesystem::path& dir, const std::string& message);

// Runs the built `orlesk call <command> <args>` with a temporary data folder; the binary is
// taken from ORLESK_BINARY.
struct CallResult {
  int status = -1;
  std::string out;
  std::string err;
  Json json() const { return Json::parse(out); }
};
CallResult orlesk_call(const std::string& command, const Json& args);

}  // namespace orlesk::testing
