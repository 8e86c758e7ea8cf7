// Dotenv files (KEY=value lines, optional "export " prefix): reading and one-variable edits.
#pragma once

#include <string>
#include <string_view>

#include "domain/common/result.hpp"
#include "domain/env_text/env_variable.hpp"

namespace orlesk::env_text {

// The variables in line order; lines that do not fit are skipped, so reading never fails.
EnvVariables parse_dotenv(std::string_view text);
// Rewrites every line of `key` (keeping an "export " prefix), or appends one line.
// The caller has checked the key (an identifier) and the value (a single line).
std::string set_dotenv(std::string_view text, std::string_view key, std::string_view value);
// Drops every line of `key`; "Variable not found" when there is none.
Result<std::string> remove_dotenv(std::string_view text, std::string_view key);

}  // namespace orlesk::env_text
