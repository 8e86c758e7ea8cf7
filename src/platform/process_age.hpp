// How long this process has existed: from its creation (a replacing exec keeps it) until now,
// read from the system rather than from a clock the program starts itself, so that the loading
// of the program and its libraries counts too.
#pragma once

#include <chrono>

#include "domain/common/result.hpp"

namespace orlesk::platform {

// The time since the system created this process. Linux keeps the creation time in clock ticks
// (10 ms), Windows in 100 ns units; elsewhere it is not known (an error).
Result<std::chrono::nanoseconds> process_age();

}  // namespace orlesk::platform
