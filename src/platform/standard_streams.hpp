// The program's own standard output and error.
#pragma once

namespace orlesk::platform {

// Makes a "\n" written to standard output or error arrive as one line feed, as on POSIX (the
// Windows C runtime's text mode writes "\r\n", which a script reading the line would keep).
// Called once at start, before anything is written.
void use_plain_line_ends();

}  // namespace orlesk::platform
