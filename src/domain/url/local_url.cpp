// The local-address rule and the address finder for server output lines.
#include "domain/url/local_url.hpp"

#include "domain/common/utf8.hpp"
#include "domain/common/white_space.hpp"

namespace orlesk::url {

// The host is compared only after the parser has normalised it, so any spelling that serialises to
// one of the two names is accepted. Failure to parse is passed on unchanged.
Result<Url> is_local_http_url(std::string_view text) {
  auto parsed = parse(text);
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
  // end counts code points of rest, not bytes, so it indexes rest and never line.
  std::size_t end = 0;
  while (end < rest.size()) {
    char32_t c = rest[end];
    if (is_white_space(c) || c == '"' || c == '\'' || c == ')') break;
    ++end;
  }
  while (end > 0 && (rest[end - 1] == ';' || rest[end - 1] == ',' || rest[end - 1] == '.')) --end;
  // Re-encoding hands the parser UTF-8 again. A rejected candidate makes the whole line answer
  // nullopt; no later address in the line is tried.
  auto accepted = is_local_http_url(encode_utf8(std::u32string_view(rest).substr(0, end)));
  if (!accepted) return std::nullopt;
  return accepted->href();
}

}  // namespace orlesk::url
