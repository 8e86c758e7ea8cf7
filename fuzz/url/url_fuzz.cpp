// Fuzzes the URL parser: no crash or hang on any bytes, and a serialised href must parse
// again to exactly the same href (with and without a base).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "domain/url/url.hpp"

namespace {

void check_idempotent(const orlesk::url::Url& url, std::string_view input) {
  const std::string href = url.href();
  auto again = orlesk::url::parse(href);
  if (!again.ok() || again->href() != href) {
    std::fprintf(stderr, "href not stable\ninput: %.*s\nhref:  %s\nagain: %s\n", static_cast<int>(input.size()),
                 input.data(), href.c_str(), again.ok() ? again->href().c_str() : again.error().message.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto url = orlesk::url::parse(input);
  if (url.ok()) check_idempotent(*url, input);

  static const auto http_base = orlesk::url::parse("http://user:pw@example.com:8080/a/b/c?q#f");
  static const auto file_base = orlesk::url::parse("file:///C:/dir/file");
  static const auto opaque_base = orlesk::url::parse("sc://host/x/y");
  for (const auto* base : {&http_base, &file_base, &opaque_base}) {
    auto relative = orlesk::url::parse(input, &base->value());
    if (relative.ok()) check_idempotent(*relative, input);
  }
  if (url.ok()) {
    auto self_relative = orlesk::url::parse(input, &url.value());
    if (self_relative.ok()) check_idempotent(*self_relative, input);
  }
  return 0;
}
