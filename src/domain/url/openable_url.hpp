// Which URLs the opener hands to the system: http, https and mailto only, because the
// system's handler would run a file: or other local target as a program.
#pragma once

#include <string>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::url {

// The URL to hand to the system (surrounding blanks and control characters trimmed), or the
// reason it is refused. The scheme is the one the URL parser reads; an http or https URL must
// also be written with "//" and a host after its scheme, because the forms that the parser
// repairs ("http:/x", "https:///x", "http:\\x") are read differently by other programs.
Result<std::string> openable_url(std::string_view url);

}  // namespace orlesk::url
