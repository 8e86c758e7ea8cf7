// Domain to ASCII for hosts of special URLs: lower-casing, Punycode for a limited set of
// scripts that need no Unicode mapping tables, and refusal of everything else.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::url::detail {

// Both Punycode directions take time quadratic in the label's length, so longer labels are
// refused; real labels are at most 63 bytes.
inline constexpr std::size_t kMaxPunycodeLabel = 1024;

// RFC 3492 Punycode of one label's code points (without the "xn--" prefix); nothing on
// overflow or beyond kMaxPunycodeLabel code points.
std::optional<std::string> punycode_encode(std::u32string_view label);
// The code points of a Punycode label (without "xn--"); nothing when it is not valid Punycode
// or longer than kMaxPunycodeLabel bytes.
std::optional<std::u32string> punycode_decode(std::string_view label);

// The ASCII form of a percent-decoded domain (UTF-8 text). ASCII domains are lower-cased;
// non-ASCII labels are mapped (ignored code points dropped, full-width forms folded) and
// encoded as "xn--" labels when every code point is one this parser can handle without
// normalisation tables; other domains fail. Labels that start with "xn--" must decode.
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace orlesk::url::detail
