// How a run command is recognised as a server and rewritten to listen on a booked port.
// Pure text rules, shared by start_project and its tests.
#pragma once

#include <cstdint>
#include <optional>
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
// is not a server command or `port` is `preferred`; else with the values of its port options
// replaced, or when it has none, with the project type's option added.
std::string compose_run_command(std::string_view command, ProjectType type, std::uint16_t preferred,
                                std::uint16_t port);

// `command` with `port` as the value of each port option: "--port" and "--web-port" (after "="
// or a run of blanks), "--server.port=", "-p=", " -p " and the first PORT= that starts a word.
// A value is the whole word after the option: digits, or a $NAME or ${NAME} reference, replaced
// whole; an option followed by any other word is left alone. Nullopt when no option had a value
// (a command that already names `port` comes back unchanged, not as nullopt).
std::optional<std::string> rewrite_port_flags(std::string_view command, std::uint16_t port);

// The project type's own way of passing a port (Spring Boot, Angular, Flutter), else a
// leading PORT= assignment (replacing one already there).
std::string append_port_flag(std::string_view command, ProjectType type, std::uint16_t port);

}  // namespace orlesk::run_command
