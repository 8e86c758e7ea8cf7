// The local server: accepts connections on 127.0.0.1, serves the embedded front end over
// HTTP and the command channel over the WebSocket at /ipc, refusing every request that the
// access policy does not allow.
//
// Threading: all sockets live on one I/O thread (whoever runs the io_context). Other
// threads reach a connection only through Peer::send, which posts through the hub's gate.
#pragma once

#include <chrono>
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
#include "hosts/serve/hub.hpp"

namespace orlesk::serve {

namespace detail {
struct ServerShared;
}

inline constexpr std::uint16_t kDefaultPort = 7420;

// How much outgoing text one page may have waiting. A page that falls this far behind (a
// background tab while a terminal floods output) is disconnected rather than allowed to
// grow the server's memory; its page reconnects and asks again.
inline constexpr std::size_t kDefaultMaxQueuedBytes = 32u << 20;

// Events wait while a page has more than this waiting, for at most kDefaultEventWait: the
// session reader that emits them stops reading, and the shell's program blocks on its
// terminal as it would in a slow terminal window. A page that stays behind that long is
// treated as stalled: events no longer wait for it, and the cap above applies.
inline constexpr std::size_t kDefaultEventHighWaterBytes = 4u << 20;
inline constexpr std::chrono::milliseconds kDefaultEventWait{5000};

struct ServerOptions {
  AccessPolicy policy;
  const assets::AssetStore* assets = nullptr;        // borrowed; outlives the server
  Hub* hub = nullptr;                        // borrowed; outlives the server and every post
  bridge::CallBoundary* calls = nullptr;     // borrowed; outlives the server
  std::size_t max_queued_bytes = kDefaultMaxQueuedBytes;
  std::size_t event_high_water_bytes = kDefaultEventHighWaterBytes;
  std::chrono::milliseconds event_wait = kDefaultEventWait;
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
