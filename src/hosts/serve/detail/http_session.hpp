// One HTTP connection: checks each request against the access policy, answers the front-end
// files, and hands a permitted upgrade at /ipc to a WsSession.
#pragma once

#include <memory>
#include <optional>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "hosts/serve/detail/server_shared.hpp"

namespace orlesk::serve::detail {

class HttpSession final : public Connection, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<ServerShared> shared);
  void start() { read(); }
  void shut() noexcept override;
  // Only the WebSocket shows the token: every HTTP connection counts as unidentified.
  bool anonymous() const noexcept override { return true; }

 private:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  using Response = boost::beast::http::response<boost::beast::http::string_body>;

  void read();
  void handle(Request request);
  void write(std::shared_ptr<Response> response);

  boost::beast::tcp_stream stream_;
  std::shared_ptr<ServerShared> shared_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
};

}  // namespace orlesk::serve::detail
