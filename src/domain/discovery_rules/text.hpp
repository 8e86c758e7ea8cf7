// Small text helpers shared by the discovery rules: line splitting and the strict 16-bit port
// number. Character classes, trimming and lower-casing are in domain/common/ascii.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlesk::discovery_rules {

bool starts_with(std::string_view text, std::string_view prefix);

// Lines split at line feeds, each without a trailing carriage return.
std::vector<std::string_view> split_lines(std::string_view text);

// A 16-bit unsigned decimal number: an optional "+", then only ASCII digits.
std::optional<std::uint16_t> parse_port_number(std::string_view text);

}  // namespace orlesk::discovery_rules
