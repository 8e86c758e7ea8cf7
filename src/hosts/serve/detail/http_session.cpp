// Request checks and responses of the HTTP side. Order of checks: Host (every request), then
// for the WebSocket the Origin (403) and the token among the offered subprotocols (401).
// A refusal does nothing else.
#include "hosts/serve/detail/http_session.hpp"

#include <chrono>

#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "hosts/serve/detail/ws_session.hpp"

namespace orlesk::serve::detail {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Converts Beast's string view to the standard one.
std::string_view sv(beast::string_view text) { return {text.data(), text.size()}; }

// True when the client takes brotli ("br" listed, not with q=0).
bool accepts_brotli(std::string_view header) {
  // Example: "gzip, br;q=0" splits into "gzip" and " br;q=0"; the coding trims to "br", the value
  // is "0", and the result is false.
  while (!header.empty()) {
    std::size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    std::size_t semi = item.find(';');
    std::string_view coding = item.substr(0, semi);
    while (!coding.empty() && coding.front() == ' ') coding.remove_prefix(1);
    while (!coding.empty() && coding.back() == ' ') coding.remove_suffix(1);
    if (coding == "br") {
      if (semi == std::string_view::npos) return true;
      std::string_view params = item.substr(semi + 1);
      // The first "q=" in the parameters is taken; "br;q=0.5" gives "0.5" and so true.
      std::size_t q = params.find("q=");
      if (q == std::string_view::npos) return true;
      std::string_view value = params.substr(q + 2);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
      // Every written form of zero refuses brotli; any other value accepts it.
      return !(value == "0" || value == "0." || value == "0.0" || value == "0.00" || value == "0.000");
    }
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  return false;
}

// -1 marks a character that is not a hex digit.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a request target, percent-decoded; nothing when it is malformed.
std::optional<std::string> target_path(std::string_view target) {
  // The query and fragment are cut off before decoding, and the path must start with "/".
  std::string_view raw = target.substr(0, target.find_first_of("?#"));
  if (raw.empty() || raw.front() != '/') return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out += raw[i];
      continue;
    }
    // A "%" needs two hex digits after it: "/a%2" and "/a%zz" are refused, while "/a%41" decodes
    // to "/aA".
    if (i + 2 >= raw.size() || hex_value(raw[i + 1]) < 0 || hex_value(raw[i + 2]) < 0) return std::nullopt;
    char c = static_cast<char>(hex_value(raw[i + 1]) * 16 + hex_value(raw[i + 2]));
    // An encoded NUL is refused.
    if (c == '\0') return std::nullopt;
    out += c;
    i += 2;
  }
  return out;
}

// Every Sec-WebSocket-Protocol line of the request, joined as one list.
template <class Request>
std::string offered_protocols(const Request& request) {
  // Several header lines are joined with "," so protocols_allowed sees one list.
  std::string offered;
  for (auto [it, end] = request.equal_range(http::field::sec_websocket_protocol); it != end; ++it) {
    if (!offered.empty()) offered += ',';
    offered += sv(it->value());
  }
  return offered;
}

template <class Request>
std::shared_ptr<http::response<http::string_body>> make_response(const Request& request, http::status status) {
  // Every response forbids sniffing, referrers and storage, and keeps the connection alive only if
  // the request asked to.
  auto response = std::make_shared<http::response<http::string_body>>(status, request.version());
  response->set(http::field::server, "orlesk");
  response->set("X-Content-Type-Options", "nosniff");
  response->set("Referrer-Policy", "no-referrer");
  response->set(http::field::cache_control, "no-store");
  response->keep_alive(request.keep_alive());
  return response;
}

template <class Request>
std::shared_ptr<http::response<http::string_body>> text_response(const Request& request, http::status status,
                                                                 std::string text) {
  auto response = make_response(request, status);
  response->set(http::field::content_type, "text/plain; charset=utf-8");
  response->body() = std::move(text);
  // prepare_payload sets Content-Length from the body.
  response->prepare_payload();
  return response;
}

}  // namespace

HttpSession::HttpSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<ServerShared> shared)
    : stream_(std::move(socket)), shared_(std::move(shared)) {}

void HttpSession::shut() noexcept {
  // Closing the socket makes any pending read or write finish with an error, which ends the
  // session.
  beast::error_code ignored;
  stream_.socket().close(ignored);
}

void HttpSession::read() {
  // A new parser for each request, since one parser reads one message.
  parser_.emplace();
  // A header over 16 KiB or a body over 64 KiB fails the read, and the connection is closed.
  parser_->header_limit(16 * 1024);
  parser_->body_limit(64 * 1024);
  // A client that sends nothing for 30 s times out and is closed.
  stream_.expires_after(std::chrono::seconds(30));
  // The handler holds self, which keeps the session alive until the read completes.
  http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      beast::error_code ignored;
      self->stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
      self->stream_.socket().close(ignored);
      return;
    }
    self->handle(self->parser_->release());
  });
}

void HttpSession::handle(Request request) {
  const AccessPolicy& policy = shared_->options.policy;
  // A refusal also closes the connection instead of waiting for another request on it.
  auto forbidden = [&] {
    auto response = text_response(request, http::status::forbidden, "Forbidden\n");
    response->keep_alive(false);
    return response;
  };

  // DNS rebinding: a page of another site that resolves its name to 127.0.0.1 still sends
  // its own name as Host.
  auto host = request.find(http::field::host);
  // The Host check comes first on every request, before the target is even parsed.
  if (host == request.end() || !policy.host_allowed(sv(host->value()))) return write(forbidden());

  std::string_view target = sv(request.target());
  auto path = target_path(target);
  // A malformed or undecodable target gets 400 before any routing.
  if (!path) return write(text_response(request, http::status::bad_request, "Bad request\n"));

  // The command channel: our own page, which holds the token (only the page was given it, in
  // the start URL's fragment). Static files need no credential.
  if (beast::websocket::is_upgrade(request)) {
    // An upgrade anywhere but /ipc is answered 404.
    if (*path != "/ipc") return write(text_response(request, http::status::not_found, "Not found\n"));
    auto origin = request.find(http::field::origin);
    // A missing or foreign Origin gets 403.
    if (origin == request.end() || !policy.origin_allowed(sv(origin->value()))) return write(forbidden());
    // A missing or wrong token gets 401, and the connection is closed.
    if (!policy.protocols_allowed(offered_protocols(request))) {
      auto response = text_response(request, http::status::unauthorized, "Unauthorized\n");
      response->keep_alive(false);
      return write(response);
    }
    // While the server stops, nothing is written and no further operation starts, so the
    // connection ends with this session.
    if (shared_->stopping) return;
    // The stream is moved into the WebSocket session; this HttpSession does no more I/O after
    // this.
    auto session = std::make_shared<WsSession>(std::move(stream_), shared_);
    shared_->track(session);
    session->start(std::move(request));
    return;
  }

  // Files are served only for GET and HEAD; other methods get 405 with an Allow header.
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    auto response = text_response(request, http::status::method_not_allowed, "Method not allowed\n");
    response->set(http::field::allow, "GET, HEAD");
    return write(response);
  }
  // The decoded path is what the asset store is searched with.
  const assets::Asset* asset = shared_->options.assets->find(*path);
  if (asset == nullptr) return write(text_response(request, http::status::not_found, "Not found\n"));

  auto response = make_response(request, http::status::ok);
  response->set(http::field::content_type, beast::string_view(asset->content_type.data(), asset->content_type.size()));
  // HTML pages get a Content-Security-Policy built from the current port and their script hashes,
  // and keep no-store.
  if (asset->html) {
    response->set("Content-Security-Policy",
                  assets::content_security_policy(policy.port(), asset->script_hashes));
    response->body() = asset->page;
  } else {
    // This replaces the no-store set by make_response; Vary is needed because the body depends on
    // Accept-Encoding.
    response->set(http::field::cache_control, "no-cache");
    response->set(http::field::vary, "Accept-Encoding");
    auto accept = request.find(http::field::accept_encoding);
    if (accept != request.end() && accepts_brotli(sv(accept->value()))) {
      response->set(http::field::content_encoding, "br");
      // The stored brotli bytes are sent as they are.
      response->body().assign(reinterpret_cast<const char*>(asset->compressed.data()), asset->compressed.size());
    } else {
      // The uncompressed bytes are fetched here and can fail, which gives a 500 with the error
      // text.
      auto bytes = assets::AssetStore::contents(*asset);
      if (!bytes) return write(text_response(request, http::status::internal_server_error, bytes.error().message + "\n"));
      response->body() = std::move(bytes).value();
    }
  }
  response->prepare_payload();
  // For HEAD the body is dropped but Content-Length stays what GET would send.
  if (request.method() == http::verb::head) {
    auto length = response->body().size();
    response->body().clear();
    response->content_length(length);
  }
  write(response);
}

void HttpSession::write(std::shared_ptr<Response> response) {
  // The write has its own 30-second limit.
  stream_.expires_after(std::chrono::seconds(30));
  http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
    // The connection is closed after a write error, a response that is not keep-alive, or once the
    // server stops; otherwise the next request is read.
    if (ec || !response->keep_alive() || self->shared_->stopping) {
      beast::error_code ignored;
      self->stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
      self->stream_.socket().close(ignored);
      return;
    }
    self->read();
  });
}

}  // namespace orlesk::serve::detail
