// Host parsing and serialisation: domains, IPv4 in all its numeric forms, IPv6, opaque hosts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::url {

// Parses the host text between the authority's userinfo and port. `opaque` is true for
// non-special schemes. Answers the host's serialisation: a lower-case ASCII domain, a
// dotted-decimal IPv4 address, "[...]" with the compressed IPv6 form, or the opaque host
// percent-encoded. Failures carry a short message naming what was wrong.
Result<std::string> parse_host(std::string_view input, bool opaque);

// IPv4 text (one to four parts, each decimal, octal "0..." or hex "0x...") to its number.
Result<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

// IPv6 text without the brackets, with "::" compression and a trailing dotted IPv4 part.
Result<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);
// The shortest form: lower-case hex, the first longest run of two or more zero pieces as "::".
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

// True when the last label of a domain (ignoring one trailing dot) is a number, which
// makes the whole host an IPv4 address (or a failure).
bool ends_in_a_number(std::string_view domain);

}  // namespace orlesk::url
