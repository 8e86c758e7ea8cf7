// The WebSocket connection of one page.
#include "hosts/serve/detail/ws_session.hpp"

#include <utility>

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>

#include "hosts/serve/access_policy.hpp"

namespace orlesk::serve::detail {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

WsSession::WsSession(beast::tcp_stream stream, std::shared_ptr<ServerShared> shared)
    : ws_(std::move(stream)), executor_(ws_.get_executor()), shared_(std::move(shared)) {}

void WsSession::start(beast::http::request<beast::http::string_body> request) {
  beast::get_lowest_layer(ws_).expires_never();  // the websocket keeps its own timeouts
  // Pings keep an idle page's connection open; a page that stops answering them is dropped.
  auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
  timeouts.keep_alive_pings = true;
  ws_.set_option(timeouts);
  ws_.read_message_max(shared_->options.max_message_bytes);
  // One frame per message: split into 4 KiB fragments (Beast's default), a batch would cost a
  // write and a frame header per fragment again.
  ws_.auto_fragment(false);
  // The upgrade was allowed only with our subprotocol among those offered: it is the one
  // selected (the token beside it is never echoed).
  ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
    response.set(beast::http::field::server, "orlesk");
    response.set(beast::http::field::sec_websocket_protocol, std::string(kProtocol));
  }));
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    if (ec || self->closed_) {
      self->finish();
      return;
    }
    self->shared_->options.hub->add(self);
    self->read();
  });
}

void WsSession::read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      self->finish();
      return;
    }
    if (!self->ws_.got_text()) {
      self->refuse_binary();
      return;
    }
    self->on_message(beast::buffers_to_string(self->buffer_.data()));
    self->buffer_.consume(self->buffer_.size());
    if (!self->closed_) self->read();
  });
}

// The channel carries JSON text only: a binary message comes from a client that speaks
// something else, so it is closed with 1003 (unsupported data) rather than guessed at.
// Nothing more is queued; a write in flight completes before the close frame goes out.
void WsSession::refuse_binary() {
  closed_ = true;
  ws_.async_close({websocket::close_code::unknown_data, "only text messages are accepted"},
                  [self = shared_from_this()](beast::error_code) { self->finish(); });
}

void WsSession::on_message(std::string text) {
  shared_->options.calls->receive(text, [weak = weak_from_this()](std::string answer) {
    if (auto self = weak.lock()) self->send(std::make_shared<const std::string>(std::move(answer)));
  });
}

void WsSession::send(std::shared_ptr<const std::string> text) noexcept {
  if (closed_ || !text) return;
  const std::size_t size = text->size();
  const std::size_t before = queued_bytes_.fetch_add(size);
  // One message is always let through on an empty queue, however large, so that a big
  // answer can still be delivered to a page that keeps up.
  if (before > 0 && before + size > shared_->options.max_queued_bytes) {
    queued_bytes_ -= size;
    if (!closed_.exchange(true)) {
      shared_->options.hub->guarded_post([&] {
        boost::asio::post(executor_, [self = shared_from_this()] {
          beast::error_code ignored;
          beast::get_lowest_layer(self->ws_).socket().close(ignored);
          self->finish();
        });
      });
    }
    return;
  }
  // Only the message that finds the socket idle posts; the others are picked up by the
  // write in flight when it completes. In a burst the sender posts at its release instead,
  // unless a batch is full first.
  const bool holding = Hub::holding();
  bool post = false;
  bool keep = false;
  try {
    std::lock_guard lock(queue_mutex_);
    queue_.push_back(std::move(text));
    if (idle_) {
      idle_ = false;
      held_ = keep = holding;
      post = !holding;
    } else if (held_ && (!holding || queued_bytes_ >= bridge::kMaxBatchBytes)) {
      held_ = false;
      post = true;
    }
  } catch (...) {
    queued_bytes_ -= size;  // out of memory: this message is lost, as any failed delivery
    return;
  }
  if (keep) Hub::keep_for_release(shared_from_this());
  if (post) start_writing();
}

void WsSession::release_held() noexcept {
  bool post = false;
  {
    std::lock_guard lock(queue_mutex_);
    post = std::exchange(held_, false);
  }
  if (post) start_writing();
}

void WsSession::start_writing() noexcept {
  bool posted = shared_->options.hub->guarded_post([&] {
    boost::asio::post(executor_, [self = shared_from_this()] { self->write_next(); });
  });
  if (!posted) drop_queue();  // the server has stopped: nothing will be written any more
}

void WsSession::wait_for_room() noexcept {
  const std::size_t high_water = shared_->options.event_high_water_bytes;
  if (stalled_ || queued_bytes_ <= high_water) return;
  std::unique_lock lock(room_mutex_);
  bool room = room_.wait_for(lock, shared_->options.event_wait,
                             [&] { return closed_ || queued_bytes_ <= high_water; });
  if (!room) stalled_ = true;
}

void WsSession::signal_room() noexcept {
  if (queued_bytes_ <= shared_->options.event_high_water_bytes) stalled_ = false;
  std::lock_guard lock(room_mutex_);
  room_.notify_all();
}

// Runs on the I/O thread only when no write is in flight: after a send found the socket idle,
// or when the previous write completed.
void WsSession::write_next() {
  if (closed_) {
    drop_queue();  // idle_ stays false: no further write is ever posted
    return;
  }
  {
    std::lock_guard lock(queue_mutex_);
    bridge::take_batch(in_flight_, queue_);
    if (in_flight_.empty()) {
      idle_ = true;
      return;
    }
  }
  ws_.text(true);
  ws_.async_write(boost::asio::buffer(bridge::batch_text(in_flight_, batch_)), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    std::size_t written = 0;
    for (const auto& text : self->in_flight_) written += text->size();
    self->in_flight_.clear();
    self->queued_bytes_ -= written;
    self->signal_room();
    if (ec || self->closed_) {
      self->finish();
      return;
    }
    self->write_next();
  });
}

void WsSession::shut() noexcept {
  closed_ = true;
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().close(ignored);
  finish();
}

void WsSession::drop_queue() noexcept {
  std::lock_guard lock(queue_mutex_);
  for (const auto& text : queue_) queued_bytes_ -= text->size();
  queue_.clear();
}

// The write in flight, if any, still holds its messages; its completion releases them.
void WsSession::finish() noexcept {
  closed_ = true;
  signal_room();
  shared_->options.hub->remove(this);
  drop_queue();
}

}  // namespace orlesk::serve::detail
