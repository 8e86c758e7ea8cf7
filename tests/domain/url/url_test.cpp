// Host forms and serialisation rules the local-address checks depend on, plus what the
// conformance data does not reach: invalid UTF-8 input, Punycode round trips, scheme_of.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "domain/common/utf8.hpp"
#include "domain/url/detail/idna.hpp"
#include "domain/url/host.hpp"
#include "domain/url/url.hpp"

namespace orlesk::url {
namespace {

struct HrefCase {
  const char* input;
  const char* href;  // nullptr: must fail
};

// Each input is parsed without a base and compared by href. Hosts are lower-cased, hex, octal and
// single-number IPv4 forms become dotted decimal, the scheme's default port is dropped, IPv6 takes
// its shortest form, and dot segments are resolved, percent-encoded ones included.
TEST(UrlParse, NormalisesHostsPortsAndPaths) {
  // Worked numbers: 2130706433 is 127 × 16777216 + 1, so it becomes 127.0.0.1. In
  // [1:0:0:2:0:0:0:3] the later run of three zeros is compressed rather than the earlier run of
  // two. The sc scheme is not special, so its host keeps its case and escape.
  const HrefCase cases[] = {
      {"HTTP://LOCALHOST:6006", "http://localhost:6006/"},
      {"http://127.1/", "http://127.0.0.1/"},
      {"http://0x7f.0.0.1:80/a", "http://127.0.0.1/a"},
      {"http://2130706433/", "http://127.0.0.1/"},
      {"http://0177.0.0.01/", "http://127.0.0.1/"},
      {"http://127.0.0.1./", "http://127.0.0.1/"},
      {"http://127.0.0.256/", nullptr},
      {"http://1.2.3.4.5/", nullptr},
      {"http://foo.0x/", nullptr},
      {"http://[0:0:0:0:0:0:0:1]:6006/", "http://[::1]:6006/"},
      {"http://[::ffff:127.0.0.1]/", "http://[::ffff:7f00:1]/"},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
      {"http://[1:0::]/", "http://[1::]/"},
      {"http://[1:2:3:4:5:6:7:8:9]/", nullptr},
      {"http://[::1/", nullptr},
      {"https://example.com:443/%2e/a/./b/../%2E%2e/c?q=' #f", "https://example.com/c?q=%27%20#f"},
      {"http://localhost:65536/", nullptr},
      {"http://localhost:6006x/", nullptr},
      {"http://us er:p@ss@h/", "http://us%20er:p%40ss@h/"},
      {"file:///C|/x/../..", "file:///C:/"},
      {"file://localhost/etc", "file:///etc"},
      {"mailto:a b?c", "mailto:a b?c"},
      {"sc://H%4fst:9/p", "sc://H%4fst:9/p"},
      {"no scheme", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto url = parse(c.input);
    if (!c.href) {
      EXPECT_FALSE(url.ok()) << c.input << " gave " << (url.ok() ? url->href() : "");
      continue;
    }
    ASSERT_TRUE(url.ok()) << c.input << ": " << url.error().message;
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
}

// Each invalid sequence becomes one replacement character: the two lone bytes give two, and each
// truncated sequence gives one. The replacement is percent-encoded as its three UTF-8 bytes.
// Reparsing the href must give the same href. In the host, invalid UTF-8 makes parsing fail
// instead.
TEST(UrlParse, InvalidUtf8BecomesReplacementCharacterAndSerialisesStably) {
  auto url = parse("http://h/\xff\xfe?\xc3#\xe2\x82");
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url->href(), "http://h/%EF%BF%BD%EF%BF%BD?%EF%BF%BD#%EF%BF%BD");
  auto again = parse(url->href());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->href(), url->href());
  EXPECT_FALSE(parse("http://h\xff/").ok());
}

// Non-ASCII hosts are mapped and encoded into an xn-- label, and "Example" is lower-cased along
// the way. Full-width letters map to plain ASCII letters.
TEST(UrlParse, NonAsciiHostsTheParserHandlesOrRefuses) {
  auto snowman = parse("http://\xe2\x98\x83.Example/");
  ASSERT_TRUE(snowman.ok());
  EXPECT_EQ(snowman->host, "xn--n3h.example");
  auto mapped = parse("http://\xef\xbc\xa8\xef\xbd\x8f\xef\xbd\x93\xef\xbd\x94/");  // full-width "Host"
  ASSERT_TRUE(mapped.ok());
  EXPECT_EQ(mapped->host, "host");
  EXPECT_FALSE(parse("http://\xc3\x84/").ok());  // upper-case letter that needs a mapping table
}

// A 60-character label of the same kind of characters still parses, so the refusals come from
// label length and not from the characters used.
TEST(UrlParse, HugeInternationalLabelsAreRefusedQuickly) {
  std::string label;
  for (int i = 0; i < 200'000; ++i) append_utf8(label, U'\u4e00' + (i % 20'000));
  EXPECT_FALSE(parse("http://" + label + "/").ok());
  EXPECT_FALSE(parse("http://xn--" + std::string(200'000, 'a') + "/").ok());
  std::string ok_label;
  for (int i = 0; i < 60; ++i) append_utf8(ok_label, U'\u4e00' + i);
  EXPECT_TRUE(parse("http://" + ok_label + "/").ok());
}

// Four labels are each encoded and then decoded back. One encoding is also checked against its
// known text. Decoding refuses a long run of digits and a character outside the Punycode alphabet.
TEST(Punycode, RoundTripsAndRejectsGarbage) {
  for (std::u32string label : {std::u32string(U"\u2603"), std::u32string(U"b\u00fccher"),
                               std::u32string(U"\u4f8b\u3048"), std::u32string(U"\uac00\uac01a")}) {
    auto encoded = detail::punycode_encode(label);
    ASSERT_TRUE(encoded.has_value());
    auto decoded = detail::punycode_decode(*encoded);
    ASSERT_TRUE(decoded.has_value()) << *encoded;
    EXPECT_EQ(*decoded, label) << *encoded;
  }
  EXPECT_EQ(detail::punycode_encode(U"b\u00fccher"), "bcher-kva");
  EXPECT_FALSE(detail::punycode_decode("99999999999").has_value());
  EXPECT_FALSE(detail::punycode_decode("a!").has_value());
}

// scheme_of drops leading spaces and tab characters, lower-cases the scheme and allows + - . after
// a first letter. It returns nullopt when the text starts with a digit, dash or slash, or has no
// colon.
TEST(UrlTest, ReadsTheSchemeAsTheParserDoes) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"HTTPS://example.com", "https"}, {"  java\tscript:x", "javascript"},  // tabs go, as in parse()
      {"a+b-c.d:x", "a+b-c.d"},          {"mailto:", "mailto"},
      {"1http://x", std::nullopt},       {"-x:y", std::nullopt},
      {"/relative:x", std::nullopt},     {"no-colon", std::nullopt},
      {"http//x", std::nullopt},         {"", std::nullopt},
  };
  for (const auto& [input, scheme] : cases) EXPECT_EQ(scheme_of(input), scheme) << input;
}

}  // namespace
}  // namespace orlesk::url
