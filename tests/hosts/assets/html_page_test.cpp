// Finding inline scripts for the page policy and placing the host marker.
#include <gtest/gtest.h>

#include "hosts/assets/detail/html_page.hpp"

namespace orlesk::assets::detail {
namespace {

using Scripts = std::vector<std::string_view>;

// Only script elements without a src attribute are returned. A '>' inside a quoted attribute does
// not end the tag, data-src does not count as src, and the tag name matches in any case but must
// be exactly "script". An empty body gives one empty entry, an unclosed body runs to the end, and
// a bare "<script" gives nothing.
TEST(HtmlPage, InlineScripts) {
  struct Case {
    std::string html;
    std::vector<std::string> scripts;
  };
  const Case cases[] = {
      {R"(<script type="module" crossorigin src="./assets/index.js"></script>)", {}},
      {"<script>a()</script>", {"a()"}},
      {"<SCRIPT>\n  a();\n</SCRIPT>", {"\n  a();\n"}},
      {R"(<script data-x="a>b">x</script>)", {"x"}},
      {R"(<script data-src="y">z</script>)", {"z"}},
      {R"(<script SRC=x.js></script><script>w</script>)", {"w"}},
      {"<scripts>no</scripts><noscript>no</noscript>", {}},
      {"<script>if (a < b) c();</script>", {"if (a < b) c();"}},
      {"<script></script>", {""}},
      {"<script>unclosed", {"unclosed"}},
      {"<script", {}},
  };
  for (const auto& c : cases) {
    auto found = inline_scripts(c.html);
    // The results are views into c.html, so they are copied into strings for the comparison.
    std::vector<std::string> got(found.begin(), found.end());
    EXPECT_EQ(got, c.scripts) << c.html;
  }
}

// The marker goes after the first real <head> tag, skipping <header>. Without a head tag it
// follows the html tag, and with neither it is placed at the very start.
TEST(HtmlPage, HostMarkerGoesRightAfterTheHeadTag) {
  const std::string marker(kHostMarker);
  EXPECT_EQ(with_host_marker("<html><head><title>t</title></head></html>"),
            "<html><head>" + marker + "<title>t</title></head></html>");
  EXPECT_EQ(with_host_marker(R"(<HEAD lang="a>b">x)"), R"(<HEAD lang="a>b">)" + marker + "x");
  EXPECT_EQ(with_host_marker("<header></header><head>x"), "<header></header><head>" + marker + "x");
  EXPECT_EQ(with_host_marker("<html lang=en><body>"), "<html lang=en>" + marker + "<body>");
  EXPECT_EQ(with_host_marker("plain"), marker + "plain");
}

}  // namespace
}  // namespace orlesk::assets::detail
