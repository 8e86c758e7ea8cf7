// Turning JSON with comments and trailing commas (code-workspace files) into strict JSON.
#pragma once

#include <string>
#include <string_view>

namespace orlesk::code_workspace {

// Replaces every comment and every trailing comma (one before "}" or "]") with spaces, one per
// character, keeping line feeds and strings as they are, so positions in parser messages stay
// those of the text as read. Any input is accepted.
std::string strip_json_comments(std::string_view text);

}  // namespace orlesk::code_workspace
