// `orlesk serve`: the host core, the server on it, the start URL printed and the browser
// opened; runs until a stop signal.
#include "hosts/serve/serve_host.hpp"

#include <filesystem>
#include <iostream>
#include <optional>

#include <boost/asio/io_context.hpp>

#include "hosts/assets/asset_store.hpp"
#include "hosts/bridge/host_core.hpp"
#include "hosts/serve/access_policy.hpp"
#include "hosts/serve/io_gate.hpp"
#include "hosts/serve/server.hpp"
#include "hosts/serve/start_page.hpp"
#include "platform/opener.hpp"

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
  if (options.open_browser) {
    auto page = write_start_page(options.data_dir, server.port(), server.start_url());
    Status opened = page ? platform::open_url(page->url) : Status(page.error());
    if (page) start_page = page->file;
    if (!opened) {
      std::cerr << "orlesk: cannot open the browser (" << opened.error().message << "); open the URL above\n";
    }
  }

  core.on_stop([&server] { server.stop(); });
  io.run();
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
