// Secrets and the header checks of the local server.
#include "hosts/serve/access_policy.hpp"

#include <array>
#include <cstddef>

#include "hosts/assets/detail/text_encoding.hpp"
#include "platform/secure_random.hpp"

namespace orlesk::serve {

namespace {

Result<std::string> random_secret() {
  std::array<std::uint8_t, 32> bytes{};
  if (auto filled = platform::fill_secure_random(std::as_writable_bytes(std::span(bytes))); !filled) {
    return make_error("Cannot make a secret: " + filled.error().message, filled.error().os_code);
  }
  return assets::detail::hex_encode(bytes);
}

}  // namespace

bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  // Keep the compiler from turning the loop into an early-exit comparison.
  volatile unsigned char result = diff;
  return result == 0;
}

std::string_view query_parameter(std::string_view target, std::string_view name) {
  std::size_t q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  if (std::size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) == name) return eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

Result<AccessPolicy> AccessPolicy::generate() {
  auto token = random_secret();
  if (!token) return std::move(token).error();
  auto session = random_secret();
  if (!session) return std::move(session).error();
  return AccessPolicy(std::move(token).value(), std::move(session).value());
}

AccessPolicy::AccessPolicy(std::string token, std::string session)
    : token_(std::move(token)), session_(std::move(session)) {}

std::string AccessPolicy::start_url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_;
}

bool AccessPolicy::host_allowed(std::string_view host) const {
  std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool AccessPolicy::origin_allowed(std::string_view origin) const {
  std::string port = ":" + std::to_string(port_);
  return origin == "http://127.0.0.1" + port || origin == "http://localhost" + port;
}

bool AccessPolicy::token_matches(std::string_view candidate) const {
  return !token_.empty() && constant_time_equal(candidate, token_);
}

std::string AccessPolicy::cookie_name() const { return "orlesk-session-" + std::to_string(port_); }

std::string AccessPolicy::set_cookie() const {
  return cookie_name() + "=" + session_ + "; HttpOnly; SameSite=Strict; Path=/";
}

bool AccessPolicy::cookie_allowed(std::string_view header) const {
  const std::string name = cookie_name();
  bool allowed = false;
  // Cookie: a=1; b=2 — every pair with our name is checked, so a second copy of the cookie
  // cannot shadow a wrong first one.
  while (!header.empty()) {
    std::size_t semi = header.find(';');
    std::string_view pair = header.substr(0, semi);
    while (!pair.empty() && (pair.front() == ' ' || pair.front() == '\t')) pair.remove_prefix(1);
    while (!pair.empty() && (pair.back() == ' ' || pair.back() == '\t')) pair.remove_suffix(1);
    std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
      if (!constant_time_equal(pair.substr(eq + 1), session_)) return false;
      allowed = true;
    }
    if (semi == std::string_view::npos) break;
    header.remove_prefix(semi + 1);
  }
  return allowed;
}

}  // namespace orlesk::serve
