// The local server host: the embedded front end over HTTP and the command channel over a
// WebSocket, on 127.0.0.1 only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace orlesk::serve {

struct ServeOptions {
  std::optional<std::uint16_t> port;  // absent: the default port; 0: any free port
  bool open_browser = true;
  std::filesystem::path data_dir;     // key-value store files live here
};

// Runs until the process is stopped. Returns the process exit status.
int run(const ServeOptions& options);

}  // namespace orlesk::serve
