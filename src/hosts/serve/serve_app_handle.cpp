// Events and window requests of the local server.
#include "hosts/serve/serve_app_handle.hpp"

#include "domain/common/json_writer.hpp"

namespace orlesk::serve {

std::string event_message(std::string_view event, const Json& payload) {
  // Written directly rather than through a Json envelope: no copy of the payload, and its
  // text (terminal output, mostly) is copied in runs instead of escaped byte by byte.
  std::string out = "{\"event\":";
  append_json_string(out, event);
  out += ",\"payload\":";
  append_json(out, payload);
  out += '}';
  return out;
}

void ServeAppHandle::emit(std::string_view event, const Json& payload) noexcept {
  try {
    hub_.broadcast(event_message(event, payload));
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
