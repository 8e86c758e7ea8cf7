// POSIX: no app windows; the desktop window is WebKitGTK's (hosts/webview).
#include "platform/app_window.hpp"

namespace orlesk::platform {

std::optional<AppWindowBrowser> find_app_window_browser() { return std::nullopt; }

Result<AppWindow> AppWindow::open(const AppWindowBrowser&, const std::string&, const std::filesystem::path&) {
  return make_error("App windows are not offered on this system");
}

void AppWindow::wait() noexcept {}

void AppWindow::close() noexcept {}

}  // namespace orlesk::platform
