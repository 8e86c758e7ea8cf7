// The tree watcher: a small process of its own that ends what this process's terminal sessions
// and own-tree children (platform/pty.hpp, ProcessOptions::own_tree) started, once this process
// is gone, however it ended (a SIGKILL included, which no handler sees). It keeps the list of
// their living descendants up to date (once a second, and only while there are any), learns of
// each new session or child over a socket, and when that socket closes with this process's
// end asks every process on the list to end (SIGTERM), ends those left a second later
// (SIGKILL), and exits. Processes are told apart by id and start time, so a reused id is never
// signalled. Linux only; elsewhere nothing is started (Windows ends them through job objects).
#pragma once

#include "domain/common/result.hpp"

namespace orlesk::platform {

// Starts the watcher. Call once, early in main, before any thread is started (it forks).
Status start_tree_watcher();

namespace detail {
// Hands `id` (a session's shell or an own-tree child, just started) to the watcher, if one
// runs. Never blocks.
void watch_tree(int id) noexcept;
}  // namespace detail

}  // namespace orlesk::platform
