// The application handle of the local server: events go to every connected page, and a
// window request becomes an event that asks the pages to open the URL themselves (a
// server cannot open a native window).
#pragma once

#include "hosts/serve/hub.hpp"
#include "infrastructure/host/app_handle.hpp"

namespace orlesk::serve {

class ServeAppHandle final : public host::AppHandle {
 public:
  explicit ServeAppHandle(Hub& hub) : hub_(hub) {}

  // Thread-safe; serialises once and queues the same text for every page.
  void emit(std::string_view event, const Json& payload) noexcept override;
  void hold_events() noexcept override { Hub::hold(); }
  void release_events() noexcept override { Hub::release(); }
  // Broadcasts "plugin:window|open" with label, title, url, width and height; the page calls
  // window.open(url, label). Always succeeds: whether a page acts on it cannot be known here.
  Status open_window(const host::WindowRequest& request) override;

 private:
  Hub& hub_;
};

// {"event": name, "payload": payload} as sent on the wire (invalid UTF-8 replaced).
std::string event_message(std::string_view event, const Json& payload);

}  // namespace orlesk::serve
