// The three shared state objects, created empty (in this order) before the first command.
#pragma once

#include "infrastructure/ports/port_book.hpp"
#include "infrastructure/pty_manager/pty_state.hpp"
#include "infrastructure/running/running_sessions.hpp"

namespace orlesk::app {

struct AppState {
  pty_manager::PtyState pty_state;
  ports::PortBook ports;
  running::RunningSessions running;
};

}  // namespace orlesk::app
