// Flutter env.json files: a JSON object whose scalar members are the variables. Edits rewrite
// the whole document (two-space indentation, one final line feed); member order is kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/common/json_limits.hpp"
#include "domain/common/result.hpp"
#include "domain/env_text/env_variable.hpp"

namespace orlesk::env_text {

// "JSON nesting is too deep at line L column C" for a text nested beyond kMaxJsonDepth
// (strings skipped), else nothing. Cheap; meant to run before any ordered_json parse.
std::optional<Error> json_depth_error(std::string_view text);

// Members in file order: strings, numbers and booleans; null, arrays and objects are skipped.
// A blank text has no variables. Fails with the JSON reader's message (with line and
// column) or "env.json must be an object".
Result<EnvVariables> parse_env_json(std::string_view text);
// Sets member `key`, keeping a boolean or number member's kind when the value fits it.
Result<std::string> set_env_json(std::string_view text, std::string_view key, std::string_view value);
// Removes member `key`; the last member takes its place. "Variable not found" when absent.
Result<std::string> remove_env_json(std::string_view text, std::string_view key);

}  // namespace orlesk::env_text
