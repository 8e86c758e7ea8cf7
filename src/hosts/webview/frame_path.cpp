// Choosing the web views' frame path for this machine.
#include "hosts/webview/frame_path.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/own_environment.hpp"

namespace orlesk::webview {

FramePath choose_frame_path(std::optional<std::string_view> user_setting, bool gpu_device) {
  if (user_setting) return FramePath::kLeftToWebKit;
  return gpu_device ? FramePath::kLeftToWebKit : FramePath::kSharedMemory;
}

bool has_render_node(const std::filesystem::path& dri) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

FramePath apply_frame_path() {
  const char* user = std::getenv(kSharedMemorySwitch);
  const auto path = choose_frame_path(user ? std::optional<std::string_view>(user) : std::nullopt, has_render_node());
  // The window's own choice: the programs started from its terminals do not inherit it.
  if (path == FramePath::kSharedMemory) (void)platform::set_for_this_process(kSharedMemorySwitch, "1");
  return path;
}

std::string_view frame_path_name(FramePath path) {
  return path == FramePath::kSharedMemory ? "shared memory" : "WebKit's choice";
}

}  // namespace orlesk::webview
