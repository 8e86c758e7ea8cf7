// One page's WebSocket: reads calls and hands them to the dispatcher or the shell services;
// writes answers and events from one queue (one write in flight at a time).
//
// Flow control: events wait (wait_for_room) while more than event_high_water_bytes are
// waiting, for at most event_wait; a page that stays behind that long is stalled and no
// longer waited for until it catches up.
//
// Exit points: the page closes or the socket fails (read error); the server stops (shut);
// the page falls more than max_queued_bytes behind (the socket is closed at once, without a
// close frame, because a close frame would have to wait behind the queue it is dropping).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "hosts/serve/detail/server_shared.hpp"
#include "hosts/serve/hub.hpp"

namespace orlesk::serve::detail {

class WsSession final : public Peer, public Connection, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(boost::beast::tcp_stream stream, std::shared_ptr<ServerShared> shared);

  // Completes the upgrade answering `request` (already checked by the HTTP session).
  void start(boost::beast::http::request<boost::beast::http::string_body> request);

  void send(std::shared_ptr<const std::string> text) noexcept override;  // any thread
  void wait_for_room() noexcept override;                                // any thread but I/O
  void shut() noexcept override;                                         // I/O thread

 private:
  void read();
  void on_message(std::string text);
  void enqueue(std::shared_ptr<const std::string> text);
  void write_next();
  void signal_room() noexcept;
  void finish() noexcept;

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::asio::any_io_executor executor_;
  std::shared_ptr<ServerShared> shared_;
  boost::beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;  // I/O thread only
  bool writing_ = false;                                  // I/O thread only
  std::atomic<std::size_t> queued_bytes_{0};  // posted or queued, not yet written
  std::atomic<bool> closed_{false};
  std::atomic<bool> stalled_{false};  // stayed behind for a whole event_wait
  std::mutex room_mutex_;
  std::condition_variable room_;  // signalled as the queue drains and at the end
};

}  // namespace orlesk::serve::detail
