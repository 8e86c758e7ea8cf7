// The local-address rule and the address finder for server output lines.
#include "infrastructure/docs/local_url.hpp"

#include "domain/common/utf8.hpp"

namespace orlesk::docs {
namespace {

// Matches the ASCII controls tab through carriage return, space, NEL, no-break space, ogham space
// mark, the spaces U+2000 to U+200A, the line and paragraph separators, narrow no-break space,
// medium mathematical space and ideographic space.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

Result<url::Url> is_local_http_url(std::string_view text) {
  auto parsed = url::parse(text);
  if (!parsed) return std::move(parsed).error();
  const bool http = parsed->scheme == "http" || parsed->scheme == "https";
  const bool local = parsed->host == "localhost" || parsed->host == "127.0.0.1";
  if (!http || !local) return make_error("Only a local http URL can be opened");
  return parsed;
}

std::optional<std::string> extract_url(std::string_view line) {
  std::size_t start = line.find("http://");
  if (start == std::string_view::npos) start = line.find("https://");
  if (start == std::string_view::npos) return std::nullopt;
  // Walk code points so that non-ASCII white space ends the address too.
  std::u32string rest = decode_utf8(line.substr(start));
  std::size_t end = 0;
  while (end < rest.size()) {
    char32_t c = rest[end];
    if (is_unicode_space(c) || c == '"' || c == '\'' || c == ')') break;
    ++end;
  }
  while (end > 0 && (rest[end - 1] == ';' || rest[end - 1] == ',' || rest[end - 1] == '.')) --end;
  auto accepted = is_local_http_url(encode_utf8(std::u32string_view(rest).substr(0, end)));
  if (!accepted) return std::nullopt;
  return accepted->href();
}

}  // namespace orlesk::docs
