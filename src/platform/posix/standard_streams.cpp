// POSIX: standard streams never translate line ends.
#include "platform/standard_streams.hpp"

namespace orlesk::platform {

void use_plain_line_ends() {}

}  // namespace orlesk::platform
