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
    std::weak_ptr<WsSession> weak = self;
    self->outbox_ = self->shared_->options.pages->open({
        .wake = [weak] { if (auto session = weak.lock()) session->wake(); },
        .drop = [weak] { if (auto session = weak.lock()) session->drop(); },
    });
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
  outbox_->close();
  ws_.async_close({websocket::close_code::unknown_data, "only text messages are accepted"},
                  [self = shared_from_this()](beast::error_code) { self->finish(); });
}

void WsSession::on_message(std::string text) {
  shared_->options.calls->receive(text, [outbox = std::weak_ptr(outbox_)](std::string answer) {
    if (auto page = outbox.lock()) page->send(bridge::Message::json(std::move(answer)));
  });
}

// Once the server has stopped nothing is written any more; the pages close with the core.
void WsSession::wake() noexcept {
  shared_->options.gate->guarded_post([&] {
    boost::asio::post(executor_, [self = shared_from_this()] { self->write_next(); });
  });
}

void WsSession::drop() noexcept {
  shared_->options.gate->guarded_post([&] {
    boost::asio::post(executor_, [self = shared_from_this()] {
      self->closed_ = true;
      beast::error_code ignored;
      beast::get_lowest_layer(self->ws_).socket().close(ignored);
      self->finish();
    });
  });
}

// Runs on the I/O thread only when no write is in flight: after the outbox woke it, or when
// the previous write completed.
void WsSession::write_next() {
  if (closed_ || !outbox_->take(in_flight_)) return;
  batch_.clear();
  const bool output = in_flight_.front().kind == bridge::Message::Kind::kOutput;
  ws_.text(!output);
  if (output) {
    // Terminal output: one binary frame of the records back to back.
    for (const auto& message : in_flight_) batch_.push_back(boost::asio::buffer(*message.text));
  } else if (in_flight_.size() == 1) {
    batch_.push_back(boost::asio::buffer(*in_flight_.front().text));
  } else {
    static constexpr char kOpen = '[', kComma = ',', kClose = ']';
    for (const auto& message : in_flight_) {
      batch_.push_back(boost::asio::buffer(&(batch_.empty() ? kOpen : kComma), 1));
      batch_.push_back(boost::asio::buffer(*message.text));
    }
    batch_.push_back(boost::asio::buffer(&kClose, 1));
  }
  ws_.async_write(batch_,
                  [self = shared_from_this()](beast::error_code ec, std::size_t) {
                    self->outbox_->written(self->in_flight_);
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

// A write in flight still holds its messages; its completion frees them.
void WsSession::finish() noexcept {
  closed_ = true;
  if (outbox_) outbox_->close();
}

}  // namespace orlesk::serve::detail
