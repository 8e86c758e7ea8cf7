// The command table: every command name of the protocol, routed to its family's handler.
#include "adapters/commands/families.hpp"

namespace orlesk::commands {

CommandTable make_command_table() {
  CommandTable table;
  register_discovery_commands(table);
  register_docs_commands(table);
  register_git_commands(table);
  register_env_commands(table);
  register_terminal_commands(table);
  register_system_commands(table);
  return table;
}

}  // namespace orlesk::commands
