// TypeScript environment files (export const environment = { ... };): a tolerant scanner that
// finds the exported object literal and reads and edits its simple properties.
#pragma once

#include <string>
#include <string_view>

#include "domain/common/result.hpp"
#include "domain/env_text/env_variable.hpp"

namespace orlesk::env_text {

// What set_angular starts from when the file is empty.
inline constexpr std::string_view kAngularTemplate = "export const environment = {\n};\n";

// The properties with a simple value (string literal, number, true, false) in source order,
// or the scanner's message when the object cannot be found or read.
Result<EnvVariables> parse_angular(std::string_view text);
// Sets the property `key` (an identifier) and rewrites the object one property per line.
// Fails with "<key> is not a simple value" when the property holds an expression.
Result<std::string> set_angular(std::string_view text, std::string_view key, std::string_view value);
// Drops every property named `key`; "Variable not found" when there is none.
Result<std::string> remove_angular(std::string_view text, std::string_view key);

// Optional "-", then digits with at most one "." that neither starts nor ends them.
bool is_plain_number(std::string_view text);

}  // namespace orlesk::env_text
