// One registration function per command family; each lives in its own file.
#pragma once

#include <cstddef>

#include "adapters/commands/dispatcher.hpp"

namespace orlesk::commands {

void register_discovery_commands(CommandTable& table);  // scan_folder, inspect_project, import_code_workspace
void register_docs_commands(CommandTable& table);       // read_project_doc, open_doc_window, open_storybook, stop_storybook
void register_git_commands(CommandTable& table);        // read_project_git, read_projects_git, list_git_branches,
                                                        // plan_branch_switch, switch_branch
void register_env_commands(CommandTable& table);        // list_project_env, save_project_env, delete_project_env
void register_terminal_commands(CommandTable& table);   // open_shell, write_to_pty, resize_pty, stop_project, start_project, list_ports
void register_system_commands(CommandTable& table);     // system_info, open_in_editor

// Folders that one read_projects_git call reads at most: enough for a page's chunks, small
// enough that one call never holds a slow-lane slot for long.
inline constexpr std::size_t kMaxGitBatch = 200;

}  // namespace orlesk::commands
