// What every host is built on, and what nothing else wires by hand: the data folder, the
// shared state with its shell-integration folder, the dispatcher, the shell services, the call
// boundary, the connected pages with the application handle the commands emit through, the
// stop signals, and the orderly end of the program. A host adds only its transport (sockets,
// a window) and opens one outbox per page.
//
// Ending, in this order (exit points: a stop signal, the end of the host's loop, the end of
// `orlesk call`):
//  1. end_sessions(): the forced exit is armed, calls are refused from now on, and every
//     process of every terminal session, then every Storybook server with what it started, is
//     asked to end (those left after a second are ended at once). What is left when the
//     process ends, however it ends, is the tree watcher's (platform/tree_watcher.hpp). On a stop signal the host's loop is then asked to end (on_stop).
//  2. finish(): the pages close, the session readers are shut out, and the dispatcher and the
//     shell services are drained; a command task that never ends is cut off by the forced
//     exit, which ends the process kForcedExitAfter after step 1 began. Sessions that a
//     command still opened meanwhile are ended too.
// A running task therefore never delays the end of the sessions.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "adapters/commands/dispatcher.hpp"
#include "app/app_state.hpp"
#include "hosts/bridge/call_boundary.hpp"
#include "hosts/bridge/pages.hpp"
#include "hosts/bridge/shell_services.hpp"
#include "infrastructure/host/app_handle.hpp"
#include "platform/stop_signals.hpp"

namespace orlesk::bridge {

// How long the orderly end may take before the process ends anyway.
inline constexpr std::chrono::seconds kForcedExitAfter{5};

struct HostOptions {
  std::filesystem::path data_dir;  // store files, shell-integration files, the window's data
  // Driven by a WebDriver (tests): no native picker, which a WebDriver cannot answer; the page
  // offers its own.
  bool automation = false;
  // The core owns the process: it watches the stop signals and ends the process itself when
  // the orderly end takes too long. Off only where several cores share a process (tests).
  bool owns_process = true;
  std::size_t command_threads = 16;
  PagesOptions pages;
  // The opener of the shell services; empty: none.
  std::function<Status(const std::string&)> open_url;
  // The host's own picker (blocking until answered); empty: the platform's.
  std::function<Result<platform::DialogChoice>(const platform::OpenDialogOptions&)> show_dialog;
  // Opens a document window; empty: the pages are asked to open it themselves (the event
  // "plugin:window|open").
  std::function<Status(const host::WindowRequest&)> open_window;
};

class HostCore {
 public:
  explicit HostCore(HostOptions options);
  // finish()
  ~HostCore();
  HostCore(const HostCore&) = delete;
  HostCore& operator=(const HostCore&) = delete;

  // What a stop signal does after end_sessions(): end the host's loop. Runs on the signal
  // watcher's thread. Set once, before the loop runs; without it a stop signal ends the
  // process right after the sessions (status 1).
  void on_stop(std::function<void()> stop_loop);

  // Step 1 of the end (see above). Thread-safe; the first call does the work, later ones
  // wait for it.
  void end_sessions() noexcept;
  // Steps 1 and 2. From the thread that runs the host's loop, after it ended. Idempotent.
  void finish() noexcept;

  // Whether the data folder could be made ready (created, or found ours and private). Where
  // it could not, the error names it and the host does not start: nothing is kept there and no
  // shell is given start-up files from it.
  const Status& data_dir_ready() const noexcept { return data_dir_ready_; }

  app::AppState& state() noexcept { return state_; }
  commands::Dispatcher& dispatcher() noexcept { return dispatcher_; }
  CallBoundary& calls() noexcept { return calls_; }
  Pages& pages() noexcept { return pages_; }
  host::AppHandle& handle() noexcept { return handle_; }

 private:
  // Events go to every page; window requests to the host's opener or to the pages.
  class Handle final : public host::AppHandle {
   public:
    explicit Handle(HostCore& core) : core_(core) {}
    void emit(std::string_view event, const Json& payload) noexcept override;
    void emit_output(std::string_view session_id, std::string_view text) noexcept override;
    void hold_events() noexcept override { hold_sends(); }
    void release_events() noexcept override { release_sends(); }
    Status open_window(const host::WindowRequest& request) override;

   private:
    HostCore& core_;
  };

  void stop_requested(std::string_view what) noexcept;

  HostOptions options_;
  Status data_dir_ready_;
  // Declaration order is construction order: the pages outlive the handle's users, the state
  // outlives the dispatcher and every session reader's use of it.
  Pages pages_;
  Handle handle_;
  app::AppState state_;
  commands::Dispatcher dispatcher_;
  ShellServices services_;
  CallBoundary calls_;
  std::mutex stop_mutex_;
  std::function<void()> stop_loop_;  // guarded by stop_mutex_
  std::once_flag sessions_ended_;
  std::atomic<bool> finished_{false};
  std::unique_ptr<platform::StopSignals> signals_;
};

}  // namespace orlesk::bridge
