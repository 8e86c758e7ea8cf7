// The four shared state objects, created empty (in this order) before the first command and
// owned for the life of the process.
#pragma once

#include "infrastructure/docs/storybook_processes.hpp"
#include "infrastructure/ports/port_book.hpp"
#include "infrastructure/pty_manager/pty_state.hpp"
#include "infrastructure/running/running_sessions.hpp"

namespace orlesk::app {

struct AppState {
  AppState() = default;
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;
  // Session readers use the first three objects: shut them out before any of them goes away.
  ~AppState() { pty_state.shutdown(); }

  pty_manager::PtyState pty_state;
  ports::PortBook ports;
  running::RunningSessions running;
  // The Storybook servers started by open_storybook; dropping the table ends them.
  docs::StorybookProcesses storybook;
};

}  // namespace orlesk::app
