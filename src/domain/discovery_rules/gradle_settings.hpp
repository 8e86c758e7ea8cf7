// Reading the module paths that a Gradle settings file includes (include ':app', ':lib:core'),
// line by line, without interpreting the rest of the Gradle language.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orlesk::discovery_rules {

// The module paths named by the include statements of `settings_text`, in order of first
// mention, each with "/" as separator (":lib:core" gives "lib/core"). Paths that would leave
// the build folder (containing "..", absolute, or with a drive or root part) are left out, and
// a path named twice is listed once. Never fails; any text is accepted.
std::vector<std::string> read_gradle_module_paths(std::string_view settings_text);

}  // namespace orlesk::discovery_rules
