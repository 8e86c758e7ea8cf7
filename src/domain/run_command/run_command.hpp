// How a run command is recognised as a server and rewritten to listen on a booked port.
// Pure text rules, shared by start_project and its tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "domain/common/project_type.hpp"

namespace orlesk::run_command {

// False when the command (trimmed, ASCII letters lower-cased) contains the word "build";
// else true unless it contains "watch" without any of "serve", "start", "dev". A word is
// bounded by the ends of the text or by characters that are not ASCII letters or digits.
// The empty command is a server command.
bool is_server_command(std::string_view command);

// The command line that makes `command` (already trimmed) listen on `port`: unchanged when it
// is not a server command or `port` is `preferred`; else its port flags rewritten, or when it
// has none the flag of its project type appended.
std::string compose_run_command(std::string_view command, ProjectType type, std::uint16_t preferred,
                                std::uint16_t port);

// Puts `port` after each "--port=", "--port ", "-p=", " -p ", "--server.port=" and a "PORT="
// that starts the text or follows white space, replacing the digits that follow each. A
// pattern without digits after it gets the port and ends the rewriting.
std::string rewrite_port_flags(std::string_view command, std::uint16_t port);

// The project type's own way of passing a port (Spring Boot, Angular, Flutter), else a
// leading PORT= assignment (replacing one already there).
std::string append_port_flag(std::string_view command, ProjectType type, std::uint16_t port);

}  // namespace orlesk::run_command
