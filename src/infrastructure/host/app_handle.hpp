// What the core may ask of the host it runs in (the local server, a desktop window, the
// command line): emit events to every page, open windows. Every layer above the platform may
// use it; each host implements it.
#pragma once

#include <string>
#include <string_view>

#include "domain/common/json.hpp"
#include "domain/common/result.hpp"
#include "domain/common/utf8.hpp"

namespace orlesk::host {

struct WindowRequest {
  std::string label;  // unique; an open window with this label is reused and refocused
  std::string title;
  std::string url;
  int width = 1180;   // inner size in logical pixels
  int height = 780;
};

// Implemented by each host (local server, desktop window, command line).
// Thread-safe: emit() is called from session reader threads and task threads.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Sends {"event": name, "payload": payload} to every connected page. Never throws;
  // delivery failures are ignored.
  virtual void emit(std::string_view event, const Json& payload) noexcept = 0;
  // Sends "pty-output" {"project_id": session_id, "data": text} (invalid UTF-8 replaced) as
  // emit() would. The terminal's output takes this way, so that a host can write the message
  // straight from the reader's buffer instead of through a copy in a Json value.
  virtual void emit_output(std::string_view session_id, std::string_view text) noexcept {
    try {
      Json payload = Json::object();
      payload["project_id"] = std::string(session_id);
      payload["data"] = utf8_lossy(text);
      emit("pty-output", payload);
    } catch (...) {
      // Delivery failures are ignored, as for emit().
    }
  }
  // A burst: between hold_events() and release_events() on one thread (which always comes),
  // the host may keep that thread's events back and deliver them together, in order, at the
  // release or earlier. For a source that knows more is waiting; hosts may ignore both.
  virtual void hold_events() noexcept {}
  virtual void release_events() noexcept {}
  // Opens a top-level window on `request.url`, or navigates, shows and focuses the open
  // window that has the same label. The error text is the host's own.
  virtual Status open_window(const WindowRequest& request) = 0;
};

// A handle that drops events and cannot open windows (tests of the commands).
class NullAppHandle final : public AppHandle {
 public:
  void emit(std::string_view, const Json&) noexcept override {}
  Status open_window(const WindowRequest&) override {
    return make_error("No window can be opened without a window host");
  }
};

}  // namespace orlesk::host
