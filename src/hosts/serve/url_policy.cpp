// Scheme check for the opener service.
#include "hosts/serve/url_policy.hpp"

#include <cctype>

namespace orlesk::serve {

namespace {

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_scheme_char(char c) { return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

constexpr const char* kOnlyThese = "Only http, https and mailto URLs can be opened";

}  // namespace

Result<std::string> openable_url(std::string_view url) {
  // Browsers drop leading and trailing C0 controls and spaces; anything still inside could
  // hide a scheme ("java\tscript:") from a check that does not remove it the same way.
  while (!url.empty() && is_c0_or_space(url.front())) url.remove_prefix(1);
  while (!url.empty() && is_c0_or_space(url.back())) url.remove_suffix(1);
  if (url.empty()) return make_error("The URL is empty");
  for (char c : url) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return make_error("The URL contains control characters");
  }

  std::size_t colon = url.find(':');
  bool has_scheme = colon != std::string_view::npos && colon > 0 && is_alpha(url[0]);
  for (std::size_t i = 0; has_scheme && i < colon; ++i) has_scheme = is_scheme_char(url[i]);
  if (!has_scheme) return make_error(std::string(kOnlyThese) + "; this URL has no scheme");

  std::string scheme;
  for (char c : url.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    if (rest.size() < 3 || rest.substr(0, 2) != "//" || rest[2] == '/' || rest[2] == '\\') {
      return make_error("The URL has no host");
    }
  } else if (scheme == "mailto") {
    // Any address text; the mail program decides what to do with it.
  } else {
    return make_error(std::string(kOnlyThese) + ", not " + scheme + ":");
  }
  return std::string(url);
}

}  // namespace orlesk::serve
