// One page's WebSocket: hands the page's messages to the call boundary, and writes what the
// page's outbox hands it (answers and events, batched and paced there), one write in flight
// at a time. Each batch is one WebSocket message: JSON text, or a binary frame of terminal
// output records (see output_frame.hpp).
//
// Exit points: the page closes or the socket fails (read or write error); the page sends a
// binary message (closed with 1003); the server stops (shut); the outbox drops the page,
// which fell too far behind (the socket is closed at once, without a close frame, because a
// close frame would have to wait behind the queue it is dropping).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "hosts/bridge/outbox.hpp"
#include "hosts/serve/detail/server_shared.hpp"

namespace orlesk::serve::detail {

class WsSession final : public Connection, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(boost::beast::tcp_stream stream, std::shared_ptr<ServerShared> shared);

  // Completes the upgrade answering `request` (already checked by the HTTP session).
  void start(boost::beast::http::request<boost::beast::http::string_body> request);
  void shut() noexcept override;  // I/O thread

 private:
  void read();
  void on_message(std::string text);
  void refuse_binary();
  void wake() noexcept;        // any thread
  void drop() noexcept;        // any thread
  void write_next();
  void finish() noexcept;

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::asio::any_io_executor executor_;
  std::shared_ptr<ServerShared> shared_;
  boost::beast::flat_buffer buffer_;
  std::shared_ptr<bridge::Outbox> outbox_;  // set once the upgrade is done (I/O thread)
  std::vector<bridge::Message> in_flight_;  // I/O thread only
  // The batch as buffers over the messages themselves (and the brackets and commas of the
  // array that JSON ones make), so that a batch is written without being copied into one string.
  std::vector<boost::asio::const_buffer> batch_;  // I/O thread only
  std::atomic<bool> closed_{false};
};

}  // namespace orlesk::serve::detail
