// Which URLs the opener service hands to the system: http, https and mailto only, because
// the system's handler would run a file: or other local target as a program.
#pragma once

#include <string>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::serve {

// The URL to hand to the system (surrounding blanks and control characters trimmed), or the
// reason it is refused. Pure: touches nothing.
Result<std::string> openable_url(std::string_view url);

}  // namespace orlesk::serve
