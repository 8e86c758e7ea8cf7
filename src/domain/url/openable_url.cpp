// The opener's scheme rule on top of the URL parser's scheme reading.
#include "domain/url/openable_url.hpp"

#include <optional>

#include "domain/common/ascii.hpp"
#include "domain/url/url.hpp"

namespace orlesk::url {

namespace {

constexpr std::string_view kOnlyThese = "Only http, https and mailto URLs can be opened";

}  // namespace

Result<std::string> openable_url(std::string_view url) {
  // Browsers drop leading and trailing C0 controls and spaces, and the parser drops tabs and
  // newlines anywhere; a control character still inside could hide a scheme ("java\tscript:")
  // from a program that does not remove it the same way, so it is refused.
  while (!url.empty() && ascii::is_c0_or_space(url.front())) url.remove_prefix(1);
  while (!url.empty() && ascii::is_c0_or_space(url.back())) url.remove_suffix(1);
  if (url.empty()) return make_error("The URL is empty");
  for (char c : url) {
    if (ascii::is_control(c)) return make_error("The URL contains control characters");
  }

  const std::optional<std::string> scheme = scheme_of(url);
  if (!scheme) return make_error(std::string(kOnlyThese) + "; this URL has no scheme");
  // The scheme is ASCII and starts the (trimmed, control-free) text: the rest follows its ":".
  std::string_view rest = url.substr(scheme->size() + 1);
  if (scheme == "http" || scheme == "https") {
    if (rest.size() < 3 || rest.substr(0, 2) != "//" || rest[2] == '/' || rest[2] == '\\') {
      return make_error("The URL has no host");
    }
  } else if (scheme != "mailto") {  // mailto: any address text; the mail program decides
    return make_error(std::string(kOnlyThese) + ", not " + *scheme + ":");
  }
  return std::string(url);
}

}  // namespace orlesk::url
