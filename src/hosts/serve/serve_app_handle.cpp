// Events and window requests of the local server.
#include "hosts/serve/serve_app_handle.hpp"

#include "hosts/bridge/envelope.hpp"

namespace orlesk::serve {

void ServeAppHandle::emit(std::string_view event, const Json& payload) noexcept {
  try {
    hub_.broadcast(bridge::event_message(event, payload));
  } catch (...) {
    // Delivery failures are ignored, as the handle promises.
  }
}

Status ServeAppHandle::open_window(const host::WindowRequest& request) {
  Json payload = Json::object();
  payload["label"] = request.label;
  payload["title"] = request.title;
  payload["url"] = request.url;
  payload["width"] = request.width;
  payload["height"] = request.height;
  emit("plugin:window|open", payload);
  return {};
}

}  // namespace orlesk::serve
