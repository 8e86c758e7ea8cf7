// Windows: standard output and error switched from the C runtime's text mode to binary.
#include "platform/standard_streams.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace orlesk::platform {

void use_plain_line_ends() {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace orlesk::platform
