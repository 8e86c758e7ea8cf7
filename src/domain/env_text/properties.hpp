// Spring Boot .properties files (key=value or key: value lines): reading and one-variable edits.
#pragma once

#include <string>
#include <string_view>

#include "domain/common/result.hpp"
#include "domain/env_text/env_variable.hpp"

namespace orlesk::env_text {

// The variables in line order; "#" and "!" start comments; keys are dotted keys
// (is_dotted_key), such as server.port or spring.jpa.open-in-view, and end at the first "=" or
// ":", after which the value starts.
EnvVariables parse_properties(std::string_view text);
// Rewrites every line of `key` keeping its separator ("=", or ":" written ": "), or appends key=value.
std::string set_properties(std::string_view text, std::string_view key, std::string_view value);
// Drops every line of `key`; "Variable not found" when there is none.
Result<std::string> remove_properties(std::string_view text, std::string_view key);

}  // namespace orlesk::env_text
