// The opener hands only http, https and mailto URLs to the system.
#include <gtest/gtest.h>

#include "domain/url/openable_url.hpp"

namespace orlesk::url {
namespace {

// Accepted URLs come back exactly as given apart from trimmed surrounding whitespace. The letter
// case of the scheme and host is kept, so the result is not the parser's normalised href.
TEST(OpenableUrl, AcceptsWebAndMailUrls) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"https://example.com/a?b#c", "https://example.com/a?b#c"},
      {"http://127.0.0.1:4200/", "http://127.0.0.1:4200/"},
      {"HTTPS://Example.com", "HTTPS://Example.com"},
      {"  https://example.com\n", "https://example.com"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"MailTo:a@b", "MailTo:a@b"},
  };
  for (const auto& c : cases) {
    auto result = openable_url(c.in);
    ASSERT_TRUE(result) << c.in << ": " << result.error().message;
    EXPECT_EQ(*result, c.out);
  }
}

// The list covers other schemes, including ones disguised by case, leading spaces or embedded tab
// and newline characters. It also covers inputs with no valid scheme and http or https forms with
// no usable host or with a control character.
TEST(OpenableUrl, RefusesEverythingElse) {
  for (const char* url : {"file:///etc/passwd", "FILE:///C:/Windows/System32/calc.exe", "javascript:alert(1)",
                          " JavaScript:alert(1)", "java\tscript:alert(1)", "jav\nascript:alert(1)",
                          "data:text/html,<script>", "vbscript:x", "ms-settings:", "smb://host/share",
                          "/relative/path", "relative", "//example.com", "", "   ", "-http://x", "1http://x",
                          "http:/no-host", "http:", "https:///x", "http:\\\\evil", "https://exa\x01mple.com"}) {
    auto result = openable_url(url);
    EXPECT_FALSE(result) << url;
  }
  // The message names the scheme that was found, with its colon, after the fixed prefix.
  EXPECT_EQ(openable_url("file:///etc/passwd").error().message, "Only http, https and mailto URLs can be opened, not file:");
}

}  // namespace
}  // namespace orlesk::url
