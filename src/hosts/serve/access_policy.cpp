// The start token and the header checks of the local server.
#include "hosts/serve/access_policy.hpp"

#include <array>
#include <cstddef>

#include "hosts/assets/detail/text_encoding.hpp"
#include "platform/secure_random.hpp"

namespace orlesk::serve {

namespace {

// 32 random bytes, hex-encoded to a 64-character token.
Result<std::string> random_secret() {
  std::array<std::uint8_t, 32> bytes{};
  // A failure of the system generator keeps its OS code, and no token is made.
  if (auto filled = platform::fill_secure_random(std::as_writable_bytes(std::span(bytes))); !filled) {
    return make_error("Cannot make a secret: " + filled.error().message, filled.error().os_code);
  }
  return assets::detail::hex_encode(bytes);
}

}  // namespace

// Unequal lengths return at once; only the contents are compared without an early exit.
bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Each differing bit is OR-ed into diff, so the loop always runs over every byte.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  // Keep the compiler from turning the loop into an early-exit comparison.
  volatile unsigned char result = diff;
  return result == 0;
}

Result<AccessPolicy> AccessPolicy::generate() {
  auto token = random_secret();
  if (!token) return std::move(token).error();
  return AccessPolicy(std::move(token).value());
}

AccessPolicy::AccessPolicy(std::string token) : token_(std::move(token)) {}

std::string AccessPolicy::start_url() const {
  // Uses port_ as it is now, which is 0 until set_port is called.
  return "http://127.0.0.1:" + std::to_string(port_) + "/#token=" + token_;
}

bool AccessPolicy::host_allowed(std::string_view host) const {
  std::string port = ":" + std::to_string(port_);
  // Exact match only: with port 8123, "localhost:8123" passes while "localhost" or
  // "LOCALHOST:8123" do not.
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool AccessPolicy::origin_allowed(std::string_view origin) const {
  std::string port = ":" + std::to_string(port_);
  return origin == "http://127.0.0.1" + port || origin == "http://localhost" + port;
}

// An empty token never matches, so an empty candidate cannot pass against it.
bool AccessPolicy::token_matches(std::string_view candidate) const {
  return !token_.empty() && constant_time_equal(candidate, token_);
}

bool AccessPolicy::protocols_allowed(std::string_view offered) const {
  bool ours = false;
  bool token = false;
  // "orlesk, orlesk.token.abc": every entry with the token prefix is checked, so that a second
  // one cannot shadow a wrong first one.
  while (!offered.empty()) {
    // Each comma-separated entry is trimmed of spaces and tabs; entries that are neither ours nor
    // a token protocol are ignored.
    std::size_t comma = offered.find(',');
    std::string_view item = offered.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item == kProtocol) {
      ours = true;
    } else if (item.starts_with(kTokenProtocolPrefix)) {
      // One token entry with a wrong token refuses the whole list, even if another entry holds the
      // right one.
      if (!token_matches(item.substr(kTokenProtocolPrefix.size()))) return false;
      token = true;
    }
    // The last entry has no comma after it.
    if (comma == std::string_view::npos) break;
    offered.remove_prefix(comma + 1);
  }
  // Both are required: "orlesk" alone or a token alone is refused.
  return ours && token;
}

}  // namespace orlesk::serve
