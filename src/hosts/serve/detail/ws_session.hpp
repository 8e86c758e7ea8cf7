// One page's WebSocket: hands the page's messages to the call boundary;
// writes answers and events from one queue (one write in flight at a time).
//
// Batching: whatever waits in the queue when a write can start goes out as one message, a
// JSON array of the waiting messages in order (up to bridge::kMaxBatchBytes); a lone message goes
// out as it is. Nothing waits for company: a message that finds the socket idle is written at
// once, so a keystroke echo is never delayed, and a flood is written in few large frames.
// The one exception is a burst (Hub::hold): a sender that knows more is coming at once keeps
// its messages back until it releases them or they fill a batch.
//
// Flow control: events wait (wait_for_room) while more than event_high_water_bytes are
// waiting, for at most event_wait; a page that stays behind that long is stalled and no
// longer waited for until it catches up.
//
// Exit points: the page closes or the socket fails (read error); the page sends a binary
// message (closed with 1003); the server stops (shut);
// the page falls more than max_queued_bytes behind (the socket is closed at once, without a
// close frame, because a close frame would have to wait behind the queue it is dropping).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "hosts/bridge/envelope.hpp"
#include "hosts/serve/detail/server_shared.hpp"
#include "hosts/serve/hub.hpp"

namespace orlesk::serve::detail {

class WsSession final : public Peer, public Connection, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(boost::beast::tcp_stream stream, std::shared_ptr<ServerShared> shared);

  // Completes the upgrade answering `request` (already checked by the HTTP session).
  void start(boost::beast::http::request<boost::beast::http::string_body> request);

  void send(std::shared_ptr<const std::string> text) noexcept override;  // any thread
  void release_held() noexcept override;                                 // any thread
  void wait_for_room() noexcept override;                                // any thread but I/O
  void shut() noexcept override;                                         // I/O thread

 private:
  void read();
  void on_message(std::string text);
  void refuse_binary();
  void start_writing() noexcept;
  void write_next();
  void signal_room() noexcept;
  void drop_queue() noexcept;
  void finish() noexcept;

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::asio::any_io_executor executor_;
  std::shared_ptr<ServerShared> shared_;
  boost::beast::flat_buffer buffer_;
  std::mutex queue_mutex_;
  std::deque<std::shared_ptr<const std::string>> queue_;  // guarded by queue_mutex_
  // Guarded by queue_mutex_: true while no write is in flight or posted, so the next send
  // must post one; false while the I/O thread will look at the queue again on its own, or
  // while held_ says that a holding sender will post it.
  bool idle_ = true;
  bool held_ = false;
  std::vector<bridge::Message> in_flight_;  // I/O thread only
  std::string batch_;                       // I/O thread only
  std::atomic<std::size_t> queued_bytes_{0};  // queued or being written
  std::atomic<bool> closed_{false};
  std::atomic<bool> stalled_{false};  // stayed behind for a whole event_wait
  std::mutex room_mutex_;
  std::condition_variable room_;  // signalled as the queue drains and at the end
};

}  // namespace orlesk::serve::detail
