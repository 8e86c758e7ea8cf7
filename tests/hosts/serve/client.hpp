// A small blocking HTTP and WebSocket client (Beast) for talking to a real server on
// 127.0.0.1 with exactly the headers a test chooses.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace orlesk::serve::testing {

using Headers = std::map<std::string, std::string>;

struct HttpReply {
  int status = 0;
  Headers headers;  // names as sent
  std::string body;
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// Sends one GET. A "Host" entry replaces the default 127.0.0.1:PORT; an empty value leaves
// the header out entirely (HTTP/1.0).
HttpReply http_get(std::uint16_t port, const std::string& target, const Headers& headers = {});

// The token in the start URL's fragment ("http://127.0.0.1:PORT/#token=TOKEN").
std::string token_of(const std::string& start_url);
std::uint16_t port_of(const std::string& start_url);
// The Sec-WebSocket-Protocol value a page sends: "orlesk, orlesk.token.TOKEN".
std::string page_protocols(const std::string& token);

class WsClient {
 public:
  // Connects and upgrades at /ipc, offering the page's subprotocols with `token`. `host`
  // replaces the Host header; a missing origin or token leaves that header out. Throws
  // beast::system_error when the upgrade is refused.
  WsClient(std::uint16_t port, std::optional<std::string> token, std::optional<std::string> origin,
           std::optional<std::string> host = std::nullopt);
  void send(const std::string& text);
  // The next message; nothing when the connection ends or `timeout` passes. A binary frame of
  // terminal output comes as the JSON text of its events.
  std::optional<std::string> receive(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Sends a call and waits for its answer (events in between are skipped). An answer that
  // came inside a batch is given as that element's text.
  std::string call(int id, const std::string& cmd, const std::string& args_json);
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket>& stream() { return ws_; }
  // The Sec-WebSocket-Protocol of the server's upgrade answer.
  const std::string& selected_protocol() const { return selected_protocol_; }

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
  boost::beast::flat_buffer buffer_;
  std::string selected_protocol_;
};

// The messages that one received text carries: the elements of a batch (a JSON array), else
// the text itself.
std::vector<std::string> messages_in(const std::string& text);

// The status of a refused upgrade at /ipc (0 when it was accepted: 101). `protocols` is the
// Sec-WebSocket-Protocol value, left out when missing.
int upgrade_status(std::uint16_t port, std::optional<std::string> protocols, std::optional<std::string> origin,
                   std::optional<std::string> host = std::nullopt);

}  // namespace orlesk::serve::testing
