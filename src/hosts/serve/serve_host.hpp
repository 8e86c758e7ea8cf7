// The local server host: the embedded front end over HTTP and the command channel over a
// WebSocket, on 127.0.0.1 only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/app_window.hpp"

namespace orlesk::serve {

struct ServeOptions {
  std::optional<std::uint16_t> port;  // absent: the default port; 0: any free port
  bool open_browser = true;
  std::filesystem::path data_dir;     // key-value store files live here
  // Where set (and open_browser), the page opens in an app window of this browser instead of
  // the default browser, and the server stops when that window's process ends.
  std::optional<platform::AppWindowBrowser> app_window;
};

// Runs until the process is stopped (or its app window is closed). Returns the process exit
// status.
int run(const ServeOptions& options);

}  // namespace orlesk::serve
