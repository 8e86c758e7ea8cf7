// Who may talk to the local server: the holder of the start token (once, to get the session
// cookie), then only requests that carry that cookie, name our own Host, and (for the
// WebSocket) come from our own Origin. Every check compares secrets in constant time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::serve {

class AccessPolicy {
 public:
  // Two fresh 256-bit secrets from the system's random generator.
  static Result<AccessPolicy> generate();
  AccessPolicy(std::string token, std::string session);

  // The port is known only once the listener is bound.
  void set_port(std::uint16_t port) { port_ = port; }
  std::uint16_t port() const { return port_; }

  const std::string& token() const { return token_; }
  // http://127.0.0.1:PORT/?token=TOKEN
  std::string start_url() const;

  // The Host header names this server exactly: 127.0.0.1:PORT or localhost:PORT.
  bool host_allowed(std::string_view host) const;
  // The Origin header is this server's own: http://127.0.0.1:PORT or http://localhost:PORT.
  bool origin_allowed(std::string_view origin) const;
  bool token_matches(std::string_view candidate) const;
  // The Cookie header carries our session cookie with the right secret.
  bool cookie_allowed(std::string_view cookie_header) const;

  // The cookie is named after the port because browsers share cookies between all ports of
  // one host: two servers must not overwrite each other's session.
  std::string cookie_name() const;
  // The Set-Cookie value given in exchange for the token.
  std::string set_cookie() const;

 private:
  std::string token_;
  std::string session_;
  std::uint16_t port_ = 0;
};

// True when both texts are equal; the time taken depends only on their lengths.
bool constant_time_equal(std::string_view a, std::string_view b);

// The value of the query parameter `name` in a request target ("/?token=abc"), as written
// (no percent-decoding); empty when absent.
std::string_view query_parameter(std::string_view target, std::string_view name);

}  // namespace orlesk::serve
