// `orlesk serve`: the host core, the server on it, the start URL printed and the browser (or an
// app window) opened; runs until a stop signal, or until the app window is closed.
#include "hosts/serve/serve_host.hpp"

#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include <boost/asio/io_context.hpp>

#include "hosts/assets/asset_store.hpp"
#include "hosts/bridge/host_core.hpp"
#include "hosts/serve/access_policy.hpp"
#include "hosts/serve/io_gate.hpp"
#include "hosts/serve/server.hpp"
#include "hosts/serve/start_page.hpp"
#include "platform/opener.hpp"
#include "platform/standard_streams.hpp"

namespace orlesk::serve {

int run(const ServeOptions& options) {
  auto policy = AccessPolicy::generate();
  if (!policy) {
    std::cerr << "orlesk: " << policy.error().message << "\n";
    return 1;
  }
  auto assets = assets::AssetStore::embedded();
  if (!assets) {
    std::cerr << "orlesk: the embedded user interface is damaged: " << assets.error().message << "\n";
    return 1;
  }

  // Declaration order is shutdown order reversed: the I/O context outlives every thread that
  // could post to it (the gate closes first), the core outlives the server's connections.
  boost::asio::io_context io(1);
  IoGate gate;
  bridge::HostCore core({.data_dir = options.data_dir, .open_url = platform::open_url});
  if (const auto& ready = core.data_dir_ready(); !ready) {
    std::cerr << "orlesk: " << ready.error().message << "\n";
    return 1;
  }
  Server server(io, {.policy = std::move(policy).value(),
                     .assets = &*assets,
                     .gate = &gate,
                     .pages = &core.pages(),
                     .calls = &core.calls()});
  if (auto listening = server.listen(options.port); !listening) {
    std::cerr << "orlesk: " << listening.error().message << "\n";
    return 1;
  }

  // The one line on standard output: scripts read the URL from it.
  std::cout << server.start_url() << std::endl;
  std::optional<std::filesystem::path> start_page;
  platform::AppWindow window;
  std::thread window_waiter;
  if (options.open_browser) {
    auto page = write_start_page(options.data_dir, server.port(), server.start_url());
    if (page && options.app_window) {
      // The window is handed the start page's file, like the default browser: a process's
      // command line is no place for the token.
      auto shown = platform::AppWindow::open(*options.app_window, page->url, options.data_dir);
      if (shown) {
        window = std::move(shown).value();
        window_waiter = std::thread([&window, &server] {
          window.wait();
          server.stop();
        });
        platform::release_own_console();
      } else {
        std::cerr << "orlesk: cannot open a window of " << options.app_window->name << " ("
                  << shown.error().message << "); opening the default browser\n";
      }
    }
    Status opened;
    if (!page) {
      opened = page.error();
    } else if (!window_waiter.joinable()) {
      opened = platform::open_url(page->url);
    }
    if (page) start_page = page->file;
    if (!opened) {
      std::cerr << "orlesk: cannot open the browser (" << opened.error().message << "); open the URL above\n";
    }
  }

  core.on_stop([&server] { server.stop(); });
  io.run();
  if (window_waiter.joinable()) {
    window.close();  // stopped by a signal: the window goes too (a no-op when it ended first)
    window_waiter.join();
  }
  // Nothing may reach the I/O context from now on; what was posted before is run to let the
  // connections go while their sockets' context still exists.
  gate.close();
  io.restart();
  io.poll();
  if (start_page) {
    std::error_code ignored;
    std::filesystem::remove(*start_page, ignored);  // its token dies with this process
  }
  core.finish();
  return 0;
}

}  // namespace orlesk::serve
