// The local-address rule for document windows and the address finder for server output.
#include <gtest/gtest.h>

#include "domain/url/local_url.hpp"

namespace orlesk::url {
namespace {

constexpr const char* kRefused = "Only a local http URL can be opened";

// Loopback by name or IPv4 address is accepted under http or https, in any letter case and in the
// shorthand and hex forms the parser normalises. IPv6 loopback, other 127 addresses, a trailing
// dot, user info pointing elsewhere and every other scheme are refused.
TEST(IsLocalHttpUrl, AcceptsOnlyHttpOnTheLoopbackNames) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: accepted
  };
  // Entries carrying a parser message, such as the missing base or the out-of-range port, expect
  // that exact text rather than kRefused.
  const Case cases[] = {
      {"http://localhost:6006/", nullptr},
      {"https://127.0.0.1/api", nullptr},
      {"http://LOCALHOST:6006", nullptr},
      {"http://127.1:3000/", nullptr},
      {"http://0x7f.0.0.1/", nullptr},
      {"HTTP://LocalHost/x?y#z", nullptr},
      {"http://[::1]:6006/", kRefused},
      {"http://[0:0:0:0:0:0:0:1]/", kRefused},
      {"http://127.0.0.2/", kRefused},
      {"http://localhost.:6006/", kRefused},
      {"http://my-machine:6006/", kRefused},
      {"http://example.com/", kRefused},
      {"http://localhost@example.com/", kRefused},
      {"file:///etc/passwd", kRefused},
      {"ws://localhost:6006/", kRefused},
      {"javascript:alert(1)", kRefused},
      {"localhost:6006", kRefused},  // a scheme named "localhost"
      {"//localhost:6006/", "relative URL without a base"},
      {"http://localhost:99999/", "invalid port number"},
  };
  for (const auto& c : cases) {
    auto url = is_local_http_url(c.text);
    if (!c.error) {
      // The streamed operands are evaluated only when the expectation fails, so url.error() is
      // read only from a failed result.
      EXPECT_TRUE(url.ok()) << c.text << ": " << url.error().message;
    } else {
      // ASSERT ends the test here, so the next line never reads error() from a successful result.
      ASSERT_FALSE(url.ok()) << c.text;
      EXPECT_EQ(url.error().message, c.error) << c.text;
    }
  }
}

TEST(ExtractUrl, FindsTheAnnouncedLocalAddress) {
  struct Case {
    const char* line;
    const char* url;  // nullptr: nothing
  };
  const Case cases[] = {
      {"Local: http://localhost:6006/,", "http://localhost:6006/"},
      {"(see http://localhost:6006)", "http://localhost:6006/"},
      {"Ready at http://127.0.0.1:6006/...;,", "http://127.0.0.1:6006/"},
      {"  ➜  Local:   http://LOCALHOST:5173/\r", "http://localhost:5173/"},
      {"url 'http://127.1:6006/path' quoted", "http://127.0.0.1:6006/path"},
      {"tab\thttp://localhost:1/\tafter", "http://localhost:1/"},
      {"nbsp http://localhost:2/\xC2\xA0more", "http://localhost:2/"},
      {"ideographic http://localhost:3/\xE3\x80\x80more", "http://localhost:3/"},
      {"both https://localhost:1/ and http://localhost:2/", "http://localhost:2/"},  // http first
      {"only https://localhost:6006/", "https://localhost:6006/"},
      {"On your network: http://192.168.1.5:6006/", nullptr},
      {"IPv6 http://[::1]:6006/", nullptr},
      {"http://example.com/ then http://localhost:1/", nullptr},  // only the first http:// counts
      {"no address here", nullptr},
      {"HTTP://localhost:6006/", nullptr},  // the markers are matched as written
      {"http://", nullptr},
      {"http://localhost:port/", nullptr},
  };
  for (const auto& c : cases) {
    auto url = extract_url(c.line);
    if (c.url) {
      // value_or avoids dereferencing an empty optional, so a missing result shows up as a
      // mismatch with a readable placeholder.
      EXPECT_EQ(url.value_or("<nothing>"), c.url) << c.line;
    } else {
      EXPECT_FALSE(url.has_value()) << c.line << " gave " << url.value_or("");
    }
  }
}

}  // namespace
}  // namespace orlesk::url
