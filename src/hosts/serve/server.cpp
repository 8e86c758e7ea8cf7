// Listening, accepting and stopping.
#include "hosts/serve/server.hpp"

#include <iostream>

#include <boost/asio/post.hpp>

#include "hosts/serve/detail/http_session.hpp"
#include "hosts/serve/detail/server_shared.hpp"

namespace orlesk::serve {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

Server::Server(asio::io_context& io, ServerOptions options)
    : io_(io), acceptor_(io), retry_(io), shared_(std::make_shared<detail::ServerShared>(std::move(options))) {}

Server::~Server() = default;

Status Server::listen(std::optional<std::uint16_t> port) {
  // Closes an acceptor left open by an earlier failed attempt, so the fallback bind can reopen it;
  // returns the first error met.
  auto bind = [this](std::uint16_t wanted) -> boost::system::error_code {
    boost::system::error_code ec;
    if (acceptor_.is_open()) acceptor_.close(ec);
    tcp::endpoint endpoint(asio::ip::address_v4::loopback(), wanted);
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    return ec;
  };
  auto ec = bind(port.value_or(kDefaultPort));
  // Only an unspecified port falls back; an explicitly requested port that fails is reported.
  if (ec && !port) ec = bind(0);  // the default port is taken: any free one will do
  if (ec) {
    std::string wanted = port ? std::to_string(*port) : std::to_string(kDefaultPort);
    return make_error("Cannot listen on 127.0.0.1:" + wanted + ": " + ec.message(), ec.value());
  }
  // Read back from the socket, so with port 0 the policy and start URL get the port the OS chose.
  shared_->options.policy.set_port(acceptor_.local_endpoint().port());
  accept();
  return {};
}

std::uint16_t Server::port() const { return shared_->options.policy.port(); }

std::string Server::start_url() const { return shared_->options.policy.start_url(); }

void Server::accept() {
  // The handler holds the shared state by copy so it can still check stopping after stop has run.
  acceptor_.async_accept(asio::make_strand(io_), [this, shared = shared_](boost::system::error_code ec, tcp::socket socket) {
    // After stop the loop ends here: no further accept is issued.
    if (shared->stopping || !acceptor_.is_open()) return;
    if (ec) {
      // Out of descriptors (or memory) the listener stays readable, so accepting again at once
      // would spin; wait a little instead, and say so once.
      if (!accept_failure_logged_) {
        accept_failure_logged_ = true;
        std::cerr << "orlesk: cannot accept a connection (" << ec.message() << "); retrying\n";
      }
      // Every failure waits 50 ms before accepting again, but only the first is logged.
      retry_.expires_after(std::chrono::milliseconds(50));
      retry_.async_wait([this, shared](boost::system::error_code wait_ec) {
        if (!wait_ec && !shared->stopping) accept();
      });
      return;
    }
    // Keystroke echoes are tiny writes; without this they wait for delayed ACKs (~40 ms).
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto session = std::make_shared<detail::HttpSession>(std::move(socket), shared);
    // Tracked so stop can shut it; admitting it may shut the oldest anonymous connection to stay
    // under the limit.
    shared->track(session);
    shared->admit_anonymous(session);
    session->start();
    accept();
  });
}

void Server::stop() {
  // Posted so stop can be called from any thread while stopping, the acceptor and the open list
  // are only touched on the I/O thread.
  asio::post(io_, [this, shared = shared_] {
    shared->stopping = true;
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    retry_.cancel();
    for (const auto& weak : shared->open) {
      if (auto connection = weak.lock()) connection->shut();
    }
    shared->open.clear();
    // Makes io.run return in the caller once the connections have been shut.
    io_.stop();
  });
}

}  // namespace orlesk::serve
