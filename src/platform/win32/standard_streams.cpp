// Windows: standard output and error switched from the C runtime's text mode to binary; the
// console let go of where it is ours alone.
#include "platform/standard_streams.hpp"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace orlesk::platform {

void use_plain_line_ends() {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

void release_own_console() {
  DWORD processes[2];
  if (::GetConsoleWindow() != nullptr && ::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();
}

}  // namespace orlesk::platform
