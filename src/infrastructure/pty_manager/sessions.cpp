// Terminal-session operations.
#include "infrastructure/pty_manager/sessions.hpp"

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
  const auto command = platform::session_shell_command(folder, services.pty.shell_integration_dir());
  auto child = pty->spawn(command);
  if (!child) return std::move(child).error();
  auto reader = pty->clone_reader();
  if (!reader) return std::move(reader).error();
  auto input = pty->take_writer();
  if (!input) return std::move(input).error();
  auto writer = SessionWriter::start(std::move(*input));
  if (!writer) return std::move(writer).error();

  std::uint64_t serial = services.pty.insert(session_id, std::move(*writer), std::move(*pty), child->processes());
  SessionReaderContext context{.session_id = session_id,
                               .serial = serial,
                               .processes = child->processes(),
                               .line_editor = command.line_editor,
                               .table = services.pty.table(),
                               .handle = &services.handle,
                               .running = &services.running,
                               .ports = &services.ports};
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
std::vector<int> await_end(const platform::SessionProcesses& processes, const SessionRun& run,
                           std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<int> left = run.processes_among(processes.list());
    if (left.empty() || std::chrono::steady_clock::now() >= deadline) return left;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// After Ctrl-C: the run's processes get kStopGrace to end, then SIGTERM and kKillGrace more,
// then SIGKILL. The run's booking is released once none is left (a later run's stays). Runs on
// a detached thread; the gate keeps it from touching the book after shutdown.
void finish_stop(std::shared_ptr<detail::SessionTable> table, ports::PortBook* ports, std::string session_id,
                 platform::SessionProcesses processes, std::shared_ptr<SessionRun> run) noexcept {
  try {
    auto left = await_end(processes, *run, kStopGrace);
    if (!left.empty()) {
      processes.end(left, false);
      left = await_end(processes, *run, kKillGrace);
      if (!left.empty()) {
        processes.end(left, true);
        // A killed process holds its port until the kernel has finished it, which takes a
        // moment on a busy machine: the booking waits for that too.
        await_end(processes, *run, std::chrono::seconds(1));
      }
    }
    std::shared_lock gate(table->gate);
    if (table->closed) return;
    ports->release(session_id, run->id());
  } catch (...) {
    // Nothing may escape a detached thread; the booking then stays until the next start.
  }
}

}  // namespace

Status stop_project(PtyState& pty, ports::PortBook& ports, running::RunningSessions& running,
                    const std::string& session_id) {
  auto stopped = pty.stop_run(session_id);
  // The run entry goes before Ctrl-C is typed: the session reader, seeing the command end, must
  // not take that for the run's own end and release its port while what the run left in the
  // background still lives. The port is released below once they are gone.
  running.unregister_run(session_id);
  Status written;
  // A command still held for its shell was never typed: there is nothing to interrupt.
  if (!stopped.was_held) written = write_session(pty, session_id, "\x03");
  if (!stopped.run) {
    ports.release(session_id);
    return written;
  }
  try {
    // Also when Ctrl-C could not be typed: the escalation still ends what the run started.
    std::thread(finish_stop, pty.table(), &ports, session_id, std::move(stopped.processes), std::move(stopped.run))
        .detach();
  } catch (const std::system_error&) {
    ports.release(session_id);  // no escalation: at least the book does not hold the port forever
  }
  return written;
}

Result<ports::PortRecord> start_project(const SessionServices& services, const StartRequest& request) {
  const running::RunId run = services.running.register_run(request.session_id);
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
    record.port = request.keep_port && booking.is_free(*request.keep_port) ? *request.keep_port
                                                                           : booking.choose_port(request.preferred);
    record.command = run_command::compose_run_command(command, request.type, request.preferred, record.port);
    record.moved = record.port != record.preferred;
    booking.insert(record, run);
  }

  // Ctrl-U clears whatever the line held; the command line goes in once the shell is ready.
  Status typed = open_session_shell(services, request.session_id, request.path);
  if (typed) {
    typed = services.pty.type_run(request.session_id, std::make_shared<SessionRun>(run), "\x15" + record.command + "\r");
  }
  if (!typed) {
    services.ports.release(request.session_id);
    services.running.unregister_run(request.session_id);
    return std::move(typed).error();
  }
  return record;
}

}  // namespace orlesk::pty_manager
