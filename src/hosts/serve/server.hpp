// The local server: accepts connections on 127.0.0.1, serves the embedded front end over
// HTTP and the command channel over the WebSocket at /ipc, refusing every request that the
// access policy does not allow.
//
// Threading: all sockets live on one I/O thread (whoever runs the io_context). Other
// threads reach a connection only through its page's outbox, which wakes the I/O thread
// through the gate.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "domain/common/result.hpp"
#include "hosts/bridge/call_boundary.hpp"
#include "hosts/bridge/envelope.hpp"
#include "hosts/serve/access_policy.hpp"
#include "hosts/assets/asset_store.hpp"
#include "hosts/bridge/pages.hpp"
#include "hosts/serve/io_gate.hpp"

namespace orlesk::serve {

namespace detail {
struct ServerShared;
}

inline constexpr std::uint16_t kDefaultPort = 7420;

struct ServerOptions {
  AccessPolicy policy;
  const assets::AssetStore* assets = nullptr;  // borrowed; outlives the server
  IoGate* gate = nullptr;                      // borrowed; outlives the server and every post
  bridge::Pages* pages = nullptr;              // borrowed; each WebSocket opens its page here
  bridge::CallBoundary* calls = nullptr;       // borrowed; outlives the server
  // A longer message is refused from its frame header, before its body is read: the
  // connection is closed with 1009 (message too big).
  std::size_t max_message_bytes = bridge::kMaxMessageBytes;
  // Connections that have not shown the token (all but the WebSockets); the oldest goes first.
  std::size_t max_anonymous_connections = 128;
};

class Server {
 public:
  Server(boost::asio::io_context& io, ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1:port and starts accepting. No port: kDefaultPort, or any free port when
  // that one is taken; 0: any free port. Call once, before the io_context runs.
  Status listen(std::optional<std::uint16_t> port);
  std::uint16_t port() const;
  std::string start_url() const;

  // Thread-safe: closes the listener and every connection, then stops the io_context.
  void stop();

 private:
  void accept();

  boost::asio::io_context& io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;  // waits after a failed accept (out of descriptors)
  bool accept_failure_logged_ = false;
  std::shared_ptr<detail::ServerShared> shared_;
};

}  // namespace orlesk::serve
