// Which variable names and values the environment commands write into each format.
#pragma once

#include <string_view>

#include "domain/env_rules/env_format.hpp"

namespace orlesk::env_rules {

// True when `text` holds a line feed, a carriage return or a NUL byte.
bool has_line_break(std::string_view text);

// Whether `key` may be set in a file of `format`: dotenv and Angular take an identifier;
// properties and YAML an ASCII letter or "_" followed by ASCII letters, digits, "_", "-" and
// ".", not ending in "." and without ".."; JSON any non-empty key without line breaks.
bool is_valid_key(EnvFormat format, std::string_view key);

}  // namespace orlesk::env_rules
