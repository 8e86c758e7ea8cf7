// `orlesk serve`: builds the state, the dispatcher, the shell services and the server, prints
// the start URL, opens the browser, and runs until SIGINT or SIGTERM.
#include "hosts/serve/serve_host.hpp"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include "adapters/commands/dispatcher.hpp"
#include "app/app_state.hpp"
#include "app/data_dir.hpp"
#include "hosts/serve/access_policy.hpp"
#include "hosts/assets/asset_store.hpp"
#include "hosts/serve/hub.hpp"
#include "hosts/serve/serve_app_handle.hpp"
#include "hosts/serve/server.hpp"
#include "hosts/serve/start_page.hpp"
#include "platform/opener.hpp"

namespace orlesk::serve {

int run(const ServeOptions& options) {
  if (auto ready = app::prepare_data_dir(options.data_dir); !ready) {
    std::cerr << "orlesk: " << ready.error().message << "\n";
    return 1;
  }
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
  // could post to it, the hub outlives every emitter, the state outlives the dispatcher.
  boost::asio::io_context io(1);
  Hub hub;
  ServeAppHandle handle(hub);
  app::AppState state;
  state.pty_state.set_shell_integration_dir(options.data_dir / "shell-integration");
  commands::Dispatcher dispatcher(state, handle);
  bridge::ShellServices services({.data_dir = options.data_dir, .open_url = platform::open_url});
  bridge::CallBoundary calls(dispatcher, services);
  Server server(io, {.policy = std::move(policy).value(),
                     .assets = &*assets,
                     .hub = &hub,
                     .calls = &calls});
  if (auto listening = server.listen(options.port); !listening) {
    std::cerr << "orlesk: " << listening.error().message << "\n";
    return 1;
  }

  // The one line on standard output: scripts read the URL from it.
  std::cout << server.start_url() << std::endl;
  std::optional<std::filesystem::path> start_page;
  if (options.open_browser) {
    auto page = write_start_page(options.data_dir, server.port(), server.start_url());
    Status opened = page ? platform::open_url(page->url) : Status(page.error());
    if (page) start_page = page->file;
    if (!opened) {
      std::cerr << "orlesk: cannot open the browser (" << opened.error().message << "); open the URL above\n";
    }
  }

  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&server](const boost::system::error_code& ec, int) {
    if (ec) return;
    // A task that never ends (a command waiting on a port) must not keep the process from
    // stopping: if the orderly shutdown below takes longer than this, the process ends anyway.
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::seconds(5));
      std::_Exit(0);
    }).detach();
    server.stop();
  });

  io.run();
  // Nothing may reach the I/O context from now on; what was posted before is run to let the
  // connections go while their sockets' context still exists.
  hub.close();
  io.restart();
  io.poll();
  if (start_page) {
    std::error_code ignored;
    std::filesystem::remove(*start_page, ignored);  // its token dies with this process
  }
  return 0;
}

}  // namespace orlesk::serve
