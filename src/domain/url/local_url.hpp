// Which addresses the program opens itself: http(s) on this machine's loopback names only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/common/result.hpp"
#include "domain/url/url.hpp"

namespace orlesk::url {

// Parses `text` as an absolute URL and accepts it only when the scheme is http or https and
// the normalised host is exactly "localhost" or "127.0.0.1" (so LOCALHOST and 127.1 count,
// [::1] and other names do not). A parse failure answers the parser's message; any other
// URL "Only a local http URL can be opened".
Result<Url> is_local_http_url(std::string_view text);

// The local address that a line of program output announces: the first "http://" (else the
// first "https://") up to white space, a quote or ')', without trailing ";,.", accepted
// only when is_local_http_url accepts it. Answers its standard serialisation.
std::optional<std::string> extract_url(std::string_view line);

}  // namespace orlesk::url
