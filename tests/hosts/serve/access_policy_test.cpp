// Host, Origin and token checks of the local server.
#include <gtest/gtest.h>

#include "hosts/serve/access_policy.hpp"

namespace orlesk::serve {
namespace {

AccessPolicy policy_on(std::uint16_t port) {
  // The fixed token "tok123" makes the start URL and the subprotocol strings below predictable.
  AccessPolicy policy("tok123");
  // The port is what the Host and Origin checks compare against.
  policy.set_port(port);
  return policy;
}

TEST(AccessPolicy, HostMustNameThisServerExactly) {
  auto policy = policy_on(7420);
  for (const char* ok : {"127.0.0.1:7420", "localhost:7420"}) EXPECT_TRUE(policy.host_allowed(ok)) << ok;
  for (const char* bad : {"evil.example:7420", "127.0.0.1:7421", "127.0.0.1", "localhost", "", "127.0.0.1:7420 ",
                          "localhost.evil.example:7420", "[::1]:7420", "0.0.0.0:7420", "127.0.0.2:7420"}) {
    EXPECT_FALSE(policy.host_allowed(bad)) << bad;
  }
}

TEST(AccessPolicy, OriginMustBeThisServer) {
  auto policy = policy_on(7420);
  for (const char* ok : {"http://127.0.0.1:7420", "http://localhost:7420"}) EXPECT_TRUE(policy.origin_allowed(ok));
  // An origin must match exactly, so https, a trailing slash, a missing port and the literal
  // "null" all fail.
  for (const char* bad : {"http://evil.example:7420", "https://127.0.0.1:7420", "http://127.0.0.1:7421", "null", "",
                          "http://127.0.0.1:7420/", "http://localhost"}) {
    EXPECT_FALSE(policy.origin_allowed(bad)) << bad;
  }
}

TEST(AccessPolicy, TheTokenRidesInTheFragmentAndInTheSubprotocols) {
  auto policy = policy_on(80);
  // Even port 80, the HTTP default, is written out in the start URL, and the token sits in the
  // fragment.
  EXPECT_EQ(policy.start_url(), "http://127.0.0.1:80/#token=tok123");
  EXPECT_TRUE(policy.token_matches("tok123"));
  EXPECT_FALSE(policy.token_matches("tok12"));
  EXPECT_FALSE(policy.token_matches(""));
  // Accepted lists hold both the bare "orlesk" and the exact token entry, in either order. Spaces
  // or tabs around commas, extra names and a repeated matching token entry are allowed.
  for (const char* ok : {"orlesk, orlesk.token.tok123", "orlesk.token.tok123,orlesk",
                         "x, orlesk ,\torlesk.token.tok123 ", "orlesk, orlesk.token.tok123, orlesk.token.tok123"}) {
    EXPECT_TRUE(policy.protocols_allowed(ok)) << ok;
  }
  // Refused: either entry alone, a token that is shorter, longer or differs in case, an entry with
  // an inner space, a second token entry that differs, and a protocol name that differs in case or
  // suffix.
  for (const char* bad : {"", "orlesk", "orlesk.token.tok123", "orlesk, orlesk.token.tok12", "orlesk, orlesk.token.",
                          "orlesk, orlesk.token.tok123x", "orlesk, orlesk.token.TOK123", "orlesk,orlesk.token.tok123 x",
                          "orlesk, orlesk.token.tok123, orlesk.token.wrong", "Orlesk, orlesk.token.tok123",
                          "orlesk-x, orlesk.token.tok123"}) {
    EXPECT_FALSE(policy.protocols_allowed(bad)) << bad;
  }
}

TEST(AccessPolicy, GeneratedSecretsAreLongAndDistinct) {
  auto a = AccessPolicy::generate();
  auto b = AccessPolicy::generate();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->token().size(), 64u);  // 256 bits, hex
  EXPECT_NE(a->token(), b->token());
  // Only lowercase hex digits are allowed.
  EXPECT_EQ(a->token().find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(AccessPolicy, ConstantTimeEqual) {
  EXPECT_TRUE(constant_time_equal("", ""));
  EXPECT_TRUE(constant_time_equal("abc", "abc"));
  EXPECT_FALSE(constant_time_equal("abc", "abd"));
  // Strings that differ only in length are unequal, while two empty strings count as equal.
  EXPECT_FALSE(constant_time_equal("abc", "abcd"));
}

}  // namespace
}  // namespace orlesk::serve
