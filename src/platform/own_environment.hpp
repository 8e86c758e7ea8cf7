// Environment variables that this program sets for itself and the libraries it loads (a switch
// of WebKit's, say) and that the programs it starts do not inherit: a terminal's shell, an
// editor or a Storybook server gets the environment the user started Orlesk with.
#pragma once

#include <string_view>

namespace orlesk::platform {

// Sets `name` to `value` for this process unless it is set already (empty counts): a value the
// user set is theirs, stays and is inherited. Answers whether it was set here. Call before any
// other thread runs (the environment is not thread-safe). POSIX.
bool set_for_this_process(const char* name, const char* value);

// Whether `name` was set by set_for_this_process, so that a program started from here is
// given the environment without it. Thread-safe.
bool is_own_variable(std::string_view name);

}  // namespace orlesk::platform
