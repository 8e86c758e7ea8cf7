// Building the core of a host, and ending it.
#include "hosts/bridge/host_core.hpp"

#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/data_dir.hpp"

namespace orlesk::bridge {

namespace {

ShellServicesOptions services_options(const HostOptions& options) {
  ShellServicesOptions services{.data_dir = options.data_dir, .open_url = options.open_url, .show_dialog = options.show_dialog};
  if (options.automation) {
    services.show_dialog = [](const platform::OpenDialogOptions&) -> Result<platform::DialogChoice> {
      return platform::DialogChoice{};  // unavailable
    };
  }
  return services;
}

}  // namespace

HostCore::HostCore(HostOptions options)
    : options_(std::move(options)),
      // Before anything is written there.
      data_dir_ready_(app::prepare_data_dir(options_.data_dir)),
      pages_(options_.pages),
      handle_(*this),
      dispatcher_(state_, handle_, options_.command_threads),
      services_(services_options(options_)),
      calls_(dispatcher_, services_) {
  // A shell never reads its start-up file from a folder that was refused.
  if (!data_dir_ready_) return;
  state_.pty_state.set_shell_integration_dir(options_.data_dir / "shell-integration");
  if (!options_.owns_process) return;
  auto watching = platform::StopSignals::watch([this](std::string_view what) { stop_requested(what); });
  if (watching) {
    signals_ = std::move(watching).value();
  } else {
    std::cerr << "orlesk: " << watching.error().message << "; sessions are not ended on logout\n";
  }
}

HostCore::~HostCore() { finish(); }

void HostCore::on_stop(std::function<void()> stop_loop) {
  std::lock_guard lock(stop_mutex_);
  stop_loop_ = std::move(stop_loop);
}

void HostCore::stop_requested(std::string_view) noexcept {
  end_sessions();
  std::lock_guard lock(stop_mutex_);
  if (!stop_loop_) std::_Exit(1);
  stop_loop_();
}

void HostCore::end_sessions() noexcept {
  try {
    std::call_once(sessions_ended_, [this] {
      if (options_.owns_process) {
        // A task that never ends (a command waiting on a port) must not keep the process
        // from ending.
        std::thread([] {
          std::this_thread::sleep_for(kForcedExitAfter);
          std::_Exit(0);
        }).detach();
      }
      calls_.stop_taking_calls();
      state_.pty_state.end_all_processes();
      state_.storybook.end_all();
    });
  } catch (...) {
    // No thread for the forced exit, or for call_once: the orderly end still follows.
    state_.pty_state.end_all_processes();
    state_.storybook.end_all();
  }
}

void HostCore::finish() noexcept {
  if (finished_.exchange(true)) return;
  end_sessions();
  // Nothing waits for room any more, so every session reader lets go of the state.
  pages_.close();
  state_.pty_state.shutdown();
  dispatcher_.drain();
  // A command that was opening a session while the others ended.
  state_.pty_state.end_all_processes();
  services_.drain();
}

void HostCore::Handle::emit(std::string_view event, const Json& payload) noexcept {
  try {
    core_.pages_.broadcast(Message::json(event_message(event, payload)));
  } catch (...) {
    // Delivery failures are ignored, as the handle promises.
  }
}

void HostCore::Handle::emit_output(std::string_view session_id, std::string_view text) noexcept {
  try {
    core_.pages_.broadcast(Message::output(session_id, text));
  } catch (...) {
    // As for emit().
  }
}

Status HostCore::Handle::open_window(const host::WindowRequest& request) {
  if (core_.options_.open_window) return core_.options_.open_window(request);
  // The page opens it with window.open(url, label). Whether a page acts on it cannot be known.
  Json payload = Json::object();
  payload["label"] = request.label;
  payload["title"] = request.title;
  payload["url"] = request.url;
  payload["width"] = request.width;
  payload["height"] = request.height;
  emit("plugin:window|open", payload);
  return {};
}

}  // namespace orlesk::bridge
