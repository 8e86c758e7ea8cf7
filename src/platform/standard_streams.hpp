// The program's own standard output and error.
#pragma once

namespace orlesk::platform {

// Makes a "\n" written to standard output or error arrive as one line feed, as on POSIX (the
// Windows C runtime's text mode writes "\r\n", which a script reading the line would keep).
// Called once at start, before anything is written.
void use_plain_line_ends();

// Windows: lets go of this process's console when it was made for this process alone (started
// from the Start menu or Explorer rather than from a console the user typed in), so that its
// empty window goes away while an app window is the program's only window. Nothing is written
// to standard output or error after that. No effect elsewhere.
void release_own_console();

}  // namespace orlesk::platform
