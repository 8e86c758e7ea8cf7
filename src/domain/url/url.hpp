// Url: a parsed URL record and the basic URL parser that produces it, following the WHATWG
// URL Standard (no state override; hosts that need full IDNA tables are refused).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/result.hpp"

namespace orlesk::url {

struct Url {
  std::string scheme;    // lower case, without ':'
  std::string username;  // percent-encoded
  std::string password;  // percent-encoded
  std::optional<std::string> host;  // serialised host ("" for file URLs without one); absent for none
  std::optional<std::uint16_t> port;  // absent when not given or equal to the scheme's default
  std::vector<std::string> path;      // segments, when the path is not opaque
  std::optional<std::string> opaque_path;  // the whole path of URLs such as mailto:x
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const;
  // The standard serialisation.
  std::string href() const;
  // The path as serialised ("/a/b", or the opaque path).
  std::string pathname() const;
};

// The default port of a special scheme; absent for file and for non-special schemes.
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

// Parses `input` (UTF-8; invalid sequences count as U+FFFD), relative to `base` when given.
// The error message says why the text is not a URL, for example "invalid port number".
Result<Url> parse(std::string_view input, const Url* base = nullptr);

// The scheme that parse() reads at the start of `input`, lower-cased and without ":";
// nothing when the input starts with none (a relative reference, or no ":" after the letters).
std::optional<std::string> scheme_of(std::string_view input);

}  // namespace orlesk::url
