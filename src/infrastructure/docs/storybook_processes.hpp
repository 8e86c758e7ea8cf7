// StorybookProcesses: the Storybook servers this program started, one per project id, and
// open(), which makes sure one is running and answers the address to show; stop() and
// end_all() end a server with everything it started. The application holds one table (in
// AppState); tests make their own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "domain/common/result.hpp"
#include "platform/process.hpp"

namespace orlesk::docs {

struct StorybookRequest {
  std::string project_id;
  std::filesystem::path folder;  // working directory of the server
  std::string command;           // the project's Storybook start command
  std::uint16_t port = 6006;     // where the server is expected to listen
};

struct StorybookTiming {
  std::chrono::milliseconds limit{60'000};  // from the moment the process is in the table
  std::chrono::milliseconds poll{250};
};

// `command` with "--no-open" added so the server does not open a browser of its own:
// unchanged when it already says --no-open; " -- --no-open" after a package-manager
// " run " command (passed through to the script); " --no-open" otherwise.
std::string storybook_command_line(std::string_view command);

class StorybookProcesses {
 public:
  explicit StorybookProcesses(StorybookTiming timing = {}) : timing_(timing) {}
  StorybookProcesses(const StorybookProcesses&) = delete;
  StorybookProcesses& operator=(const StorybookProcesses&) = delete;
  // end_all()
  ~StorybookProcesses();

  // Answers "http://127.0.0.1:<port>" at once when something already listens there; else
  // starts `bash -lc <command line>` in the folder (BROWSER=none, output piped and watched
  // for a local address) unless this project's server is still running, then waits until
  // the server announces a local address (answered) or the port answers (the default
  // address). Exit points: the system's text when the server cannot be started, "Storybook
  // stopped before it was ready" followed by ": " and the last lines the server printed
  // when it printed any, "Storybook was stopped" (by stop() or end_all() meanwhile),
  // "Storybook did not start" (after the time limit; the server is
  // left running and in the table). Blocks: call it from a blocking-pool thread.
  Result<std::string> open(const StorybookRequest& request);

  // Ends the project's server and what it started (SIGTERM, SIGKILL kStopGrace later for what
  // is left), on a thread of its own: answers at once. Nothing when none was started.
  void stop(const std::string& project_id);
  // Ends every server as stop() does, and answers once they are gone (kStopGrace at most).
  void end_all() noexcept;

  static constexpr std::chrono::milliseconds kStopGrace{1000};

 private:
  // What a server printed, written by its two output readers: the newest local address it
  // announced and the last lines of its output (at most kTailBytes, whole lines where they fit).
  struct Output {
    static constexpr std::size_t kTailBytes = 400;
    std::mutex mutex;
    std::condition_variable readers_done;
    std::optional<std::string> url;
    std::string tail;
    int open_readers = 0;

    void add_line(std::string_view line);
    void reader_finished();
    // The tail, trimmed, once both readers have finished or `limit` has passed.
    std::string final_tail(std::chrono::milliseconds limit);
  };
  struct Entry {
    platform::Process child;
    std::shared_ptr<Output> output;
  };

  // Starts the server and its output readers. Called with mutex_ held.
  Result<Entry> start(const StorybookRequest& request);

  StorybookTiming timing_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace orlesk::docs
