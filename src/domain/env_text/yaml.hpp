// Spring Boot YAML files, read as nested mappings of scalar values line by line (no full YAML
// parser): reading and one-variable edits. Keys are dotted paths such as server.port.
#pragma once

#include <string>
#include <string_view>

#include "domain/common/result.hpp"
#include "domain/env_text/env_variable.hpp"

namespace orlesk::env_text {

// Keys of more nesting levels than this are refused by set_yaml ("Invalid variable name"):
// each new level is written two spaces deeper, so the added text grows with the square.
inline constexpr std::size_t kMaxYamlKeyParts = 1000;

// The entries in line order, each with its full dotted key.
EnvVariables parse_yaml(std::string_view text);
// Replaces the first entry of `key`, or inserts it after its last sibling, or appends the
// key's mappings at the end of the text.
Result<std::string> set_yaml(std::string_view text, std::string_view key, std::string_view value);
// Drops the line of the first entry of `key`; "Variable not found" when there is none.
Result<std::string> remove_yaml(std::string_view text, std::string_view key);

}  // namespace orlesk::env_text
