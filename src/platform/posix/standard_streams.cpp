// POSIX: standard streams never translate line ends, and there is no console of our own.
#include "platform/standard_streams.hpp"

namespace orlesk::platform {

void use_plain_line_ends() {}

void release_own_console() {}

}  // namespace orlesk::platform
