// Terminal-session operations.
#include "infrastructure/pty_manager/sessions.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "domain/common/white_space.hpp"
#include "domain/run_command/run_command.hpp"
#include "infrastructure/pty_manager/detail/session_table.hpp"
#include "infrastructure/pty_manager/session_reader.hpp"
#include "platform/pty.hpp"

namespace orlesk::pty_manager {

Status open_session_shell(const SessionServices& services, const std::string& session_id, const std::string& folder) {
  if (services.pty.contains(session_id)) return {};

  auto pty = platform::Pty::open({.rows = 24, .cols = 80});
  if (!pty) return std::move(pty).error();
  auto child = pty->spawn(platform::session_shell_command(folder, services.pty.shell_integration_dir()));
  if (!child) return std::move(child).error();
  auto reader = pty->clone_reader();
  if (!reader) return std::move(reader).error();
  auto input = pty->take_writer();
  if (!input) return std::move(input).error();
  auto writer = SessionWriter::start(std::move(*input));
  if (!writer) return std::move(writer).error();

  std::uint64_t serial = services.pty.insert(session_id, std::move(*writer), std::move(*pty), child->processes());
  SessionReaderContext context{session_id,       serial,           child->processes(), services.pty.table(),
                               &services.handle, &services.running, &services.ports};
  if (auto started = start_session_reader(std::move(context), std::move(*reader), std::move(*child)); !started) {
    services.pty.remove_if_current(session_id, serial);
    return started;
  }
  return {};
}

Status write_session(PtyState& pty, const std::string& session_id, std::string_view bytes) {
  return pty.write(session_id, bytes);
}

Status resize_session(PtyState& pty, const std::string& session_id, platform::TerminalSize size) {
  return pty.resize(session_id, size);
}

namespace {

// Polls until none of the run's processes is left or `limit` has passed; answers those left.
std::vector<int> await_end(const platform::SessionProcesses& processes, const std::vector<int>& before_run,
                           std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<int> left;
    for (int pid : processes.list()) {
      if (std::find(before_run.begin(), before_run.end(), pid) == before_run.end()) left.push_back(pid);
    }
    if (left.empty() || std::chrono::steady_clock::now() >= deadline) return left;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// After Ctrl-C: the run's processes get kStopGrace to end, then SIGTERM and kKillGrace more,
// then SIGKILL. The port is released once none is left. Runs on a detached thread; the gate
// keeps it from touching the book after shutdown.
void finish_stop(std::shared_ptr<detail::SessionTable> table, ports::PortBook* ports,
                 running::RunningSessions* running, std::string session_id, platform::SessionProcesses processes,
                 std::vector<int> before_run) noexcept {
  try {
    auto left = await_end(processes, before_run, kStopGrace);
    if (!left.empty()) {
      processes.end(left, false);
      left = await_end(processes, before_run, kKillGrace);
      if (!left.empty()) processes.end(left, true);
    }
    std::shared_lock gate(table->gate);
    if (table->closed) return;
    // A new run of the session booked its own port meanwhile: that booking stays.
    if (!running->started(session_id)) ports->release(session_id);
  } catch (...) {
    // Nothing may escape a detached thread; the booking then stays until the next start.
  }
}

}  // namespace

Status stop_project(PtyState& pty, ports::PortBook& ports, running::RunningSessions& running,
                    const std::string& session_id) {
  if (auto written = write_session(pty, session_id, "\x03"); !written) return written;
  running.unregister_run(session_id);
  auto run = pty.run_processes(session_id);
  if (!run) {
    ports.release(session_id);
    return {};
  }
  try {
    std::thread(finish_stop, pty.table(), &ports, &running, session_id, std::move(run->first),
                std::move(run->second))
        .detach();
  } catch (const std::system_error&) {
    ports.release(session_id);  // no escalation: at least the book does not hold the port forever
  }
  return {};
}

Result<ports::PortRecord> start_project(const SessionServices& services, const StartRequest& request) {
  services.running.register_run(request.session_id);
  std::string command(trim_white_space(request.command));

  ports::PortRecord record;
  record.session_id = request.session_id;
  record.project_name = request.project_name;
  record.preferred = request.preferred;
  record.port = request.preferred;
  record.command = command;
  if (run_command::is_server_command(command)) {
    auto booking = services.ports.book();  // held across every probe of this booking
    booking.remove(request.session_id);
    record.port = booking.choose_port(request.preferred);
    record.command = run_command::compose_run_command(command, request.type, request.preferred, record.port);
    record.moved = record.port != record.preferred;
    booking.insert(record);
  }

  Status typed = open_session_shell(services, request.session_id, request.path);
  if (typed) services.pty.note_run_start(request.session_id);
  if (typed) typed = write_session(services.pty, request.session_id, "\x15");
  if (typed) typed = write_session(services.pty, request.session_id, record.command + "\r");
  if (!typed) {
    services.ports.release(request.session_id);
    services.running.unregister_run(request.session_id);
    return std::move(typed).error();
  }
  return record;
}

}  // namespace orlesk::pty_manager
