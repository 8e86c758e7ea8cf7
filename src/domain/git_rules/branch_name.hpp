// The rule for branch names that the core accepts for switching and as a base.
#pragma once

#include <string_view>

namespace orlesk::git_rules {

// True when `name` is 1 to 255 bytes of valid UTF-8, does not start with "-" or "/", does not
// end with "." or "/", holds no "..", "@{", "//" or "\", and every "/"-separated part is
// non-empty, is not "." or "@", does not start with ".", does not end with ".lock" (parts of
// five bytes or more), and has no control, white-space or * : ? [ \ ^ ~ character.
// The name therefore can never be read by git as an option.
bool is_valid_branch_name(std::string_view name);

}  // namespace orlesk::git_rules
