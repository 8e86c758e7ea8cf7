// Who may talk to the local server: every request must name our own Host; the WebSocket must
// come from our own Origin and present the start token as a subprotocol. Nothing is kept in
// a cookie: browsers send a 127.0.0.1 cookie to every port of the machine. Every check
// compares secrets in constant time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::serve {

// The subprotocol the server selects; the page offers it together with kTokenProtocolPrefix
// followed by the token.
inline constexpr std::string_view kProtocol = "orlesk";
inline constexpr std::string_view kTokenProtocolPrefix = "orlesk.token.";

class AccessPolicy {
 public:
  // A fresh 256-bit token from the system's random generator.
  static Result<AccessPolicy> generate();
  explicit AccessPolicy(std::string token);

  // The port is known only once the listener is bound.
  void set_port(std::uint16_t port) { port_ = port; }
  std::uint16_t port() const { return port_; }

  const std::string& token() const { return token_; }
  // http://127.0.0.1:PORT/#token=TOKEN: a fragment never reaches a server, a log or a Referer.
  std::string start_url() const;

  // The Host header names this server exactly: 127.0.0.1:PORT or localhost:PORT.
  bool host_allowed(std::string_view host) const;
  // The Origin header is this server's own: http://127.0.0.1:PORT or http://localhost:PORT.
  bool origin_allowed(std::string_view origin) const;
  bool token_matches(std::string_view candidate) const;
  // The Sec-WebSocket-Protocol list (all its header lines joined by ",") offers kProtocol and
  // the token protocol with the right token, and no token protocol with another.
  bool protocols_allowed(std::string_view offered) const;

 private:
  std::string token_;
  std::uint16_t port_ = 0;
};

// True when both texts are equal; the time taken depends only on their lengths.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace orlesk::serve
