// The session reader loop: read what waits (up to 64 KiB) into one buffer, scan it there for
// marks, emit its text as one event, handle its marks.
#include "infrastructure/pty_manager/session_reader.hpp"

#include <chrono>
#include <optional>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "domain/shell_marks/output_scanner.hpp"
#include "infrastructure/pty_manager/detail/session_table.hpp"
#include "infrastructure/pty_manager/detail/shell_readiness.hpp"

namespace orlesk::pty_manager {

namespace {

using shell_marks::ShellMark;

// What the reader knows about the session's marks, its fallback watch and its start-up.
struct ReaderState {
  bool holding = false;       // events held back as a burst
  bool marks_seen = false;    // the shell printed a "C" mark: marks alone end runs
  bool command_marked = false;  // a "C" mark came after the last "D": the next "D" is its end
  detail::ShellReadiness readiness;
  bool ready = false;         // readiness, once told to the table
};

// Tells the window that run `run` ended, and releases its port. Called with the gate held,
// after RunningSessions' own lock was released.
void report_end(const SessionReaderContext& c, running::RunId run, std::optional<std::int32_t> code) {
  c.ports->release(c.session_id, run);
  Json payload = Json::object();
  payload["project_id"] = c.session_id;
  payload["exit_code"] = code ? Json(*code) : Json(nullptr);
  c.handle->emit("project-exited", payload);
}

// Ends the session's started run: releases its port and tells the window, with its code when
// known. Called with the gate held.
void finish_run(const SessionReaderContext& c, std::optional<std::int32_t> code) {
  if (auto run = c.running->finish_started(c.session_id)) report_end(c, *run, code);
}

// Handles one chunk. Answers false once the state is shut down; from then on nothing is
// touched, the handle included.
//
// `more`: output is already waiting behind this chunk. Its events may then be held back as a
// burst (the host delivers them together, one message to a page instead of hundreds); the
// first chunk with nothing behind it releases the burst.
bool handle_chunk(const SessionReaderContext& c, std::string_view text, const std::vector<ShellMark>& marks, bool more,
                  ReaderState& state) {
  std::shared_lock gate(c.table->gate);
  if (c.table->closed) return false;
  if (more && !state.holding) c.handle->hold_events();
  if (!text.empty()) c.handle->emit_output(c.session_id, text);
  for (const ShellMark& mark : marks) {
    if (mark.kind == ShellMark::Kind::CommandStarted) {
      state.marks_seen = true;
      state.command_marked = true;
      c.running->mark_started(c.session_id);
    } else if (state.command_marked) {
      // A "D" with no "C" before it is a prompt's own (a line left empty, an interrupt at the
      // prompt): it ends no run, even one the foreground watch saw start before that prompt's
      // text was read.
      state.command_marked = false;
      finish_run(c, mark.exit_code);
    }
  }
  if (!more && state.holding) c.handle->release_events();
  state.holding = more;
  return true;
}

// Between reads: tells the table once the shell is ready (which types a held start), then, for
// a shell without marks, watches its command. Answers false once the state is shut down.
bool look_at_session(const SessionReaderContext& c, const platform::FileHandle& terminal, ReaderState& state) {
  std::shared_lock gate(c.table->gate);
  if (c.table->closed) return false;
  if (!state.ready) {
    auto now = detail::ShellReadiness::Clock::now();
    if (!state.readiness.ready(now, platform::shell_awaits_input(terminal, c.processes))) return true;
    state.ready = true;
    c.table->shell_ready(c.session_id, c.serial);
  }
  if (state.marks_seen) return true;
  auto started = c.running->started(c.session_id);
  if (!started) return true;
  auto look = platform::look_at_command(terminal, c.processes);
  if (!look) return true;
  if (look->running) {
    // What runs is this run's only once the run has a process of its own: an earlier run may
    // still hold the terminal while this run's command waits for the shell.
    auto run = *started ? nullptr : c.table->latest_run(c.session_id, c.serial);
    if (!*started && (!run || run->processes_among(c.processes.list()).empty())) return true;
    c.running->mark_started(c.session_id);
  } else if (*started) {
    finish_run(c, look->exit_code);
  }
  return true;
}

// The shell has ended (`code`: its exit code, when known): its session goes, so that the next
// open spawns a fresh shell, and the run typed into it ends unless it ended before.
void end_session(const SessionReaderContext& c, ReaderState& state, std::optional<int> code) {
  std::shared_lock gate(c.table->gate);
  if (c.table->closed) return;
  if (state.holding) c.handle->release_events();
  auto removed = c.table->take_if_current(c.session_id, c.serial);
  if (removed && removed->run && c.running->finish(c.session_id, removed->run->id())) {
    report_end(c, removed->run->id(), code);
  }
}

// Reads into `space` what the terminal has: one blocking read, then, while more is already
// waiting, further reads until the space is full. A terminal hands out at most a few KiB per
// read (Linux: 4095 bytes), so one event now carries what many reads brought. Answers the
// bytes read; 0 at the end of output or on a read error (a later error only ends the filling:
// the next read reports it).
std::size_t read_waiting(platform::FileHandle& reader, std::span<char> space) {
  auto first = reader.read(space);
  if (!first || *first == 0) return 0;
  std::size_t filled = *first;
  while (filled < space.size() && reader.available().value_or(0) > 0) {
    auto n = reader.read(space.subspan(filled));
    if (!n || *n == 0) break;
    filled += *n;
  }
  return filled;
}

// A program prints without pause when its output follows the last read this closely and the two
// reads together brought at least this much (typed keys echo a byte or two, however fast).
constexpr std::chrono::milliseconds kStreamingGap{20};
constexpr std::size_t kStreamingBytes = 512;
// How long a streaming read waits for the next piece, and for all of them together.
constexpr std::chrono::milliseconds kGatherWait{2};
constexpr std::chrono::milliseconds kGatherLimit{8};

struct LastRead {
  std::chrono::steady_clock::time_point at;
  std::size_t bytes = 0;
};

// read_waiting, and while the program streams, what it prints in the next few milliseconds (well
// within a frame) too, up to the space's size. A reader that keeps up with a streaming program
// finds a few lines waiting at a time, and an event for each cost a page its per-message work
// thousands of times a second. Output after a pause, and echoes, are handed on at once; the end of
// a stream waits kGatherWait at most.
std::size_t read_gathering(platform::FileHandle& reader, std::span<char> space, LastRead& last) {
  using Clock = std::chrono::steady_clock;
  const bool soon = Clock::now() - last.at < kStreamingGap;
  std::size_t filled = read_waiting(reader, space);
  if (soon && filled > 0 && last.bytes + filled >= kStreamingBytes) {
    const auto until = Clock::now() + kGatherLimit;
    while (filled < space.size() && Clock::now() < until && platform::wait_for_output(reader, kGatherWait)) {
      const std::size_t n = read_waiting(reader, space.subspan(filled));
      if (n == 0) break;  // the end or an error: the next read reports it
      filled += n;
    }
  }
  last = {Clock::now(), filled};
  return filled;
}

void run_reader(SessionReaderContext context, platform::FileHandle reader, platform::PtyChild child) noexcept {
  try {
    shell_marks::OutputScanner scanner;
    ReaderState state{.readiness = detail::ShellReadiness(detail::ShellReadiness::Clock::now(), context.line_editor)};
    std::optional<int> ended;  // the shell's exit code, once it was found ended
    LastRead last_read;
    for (;;) {
      if (!state.holding && !platform::wait_for_output(reader, std::chrono::milliseconds(100))) {
        if (!look_at_session(context, reader, state)) return;
        // A process that outlives its shell (ignoring the hang-up) keeps the terminal open.
        if ((ended = child.try_wait())) break;
        continue;
      }
      const std::span<char> space = scanner.space();
      const std::size_t n = read_gathering(reader, space, last_read);
      if (n == 0) break;
      state.readiness.output(detail::ShellReadiness::Clock::now());
      const bool more = n == space.size() && reader.available().value_or(0) > 0;
      if (!handle_chunk(context, scanner.scan(n), scanner.marks(), more, state)) return;
      if (!more && !look_at_session(context, reader, state)) return;
    }
    // The shell is gone, or has closed its terminal and is ending.
    if (!ended) {
      auto code = child.wait();
      if (code) ended = *code;
    }
    end_session(context, state, ended);
  } catch (...) {
    // Nothing may escape a detached thread; the session simply stops reporting.
  }
}

}  // namespace

Status start_session_reader(SessionReaderContext context, platform::FileHandle reader, platform::PtyChild child) {
  try {
    std::thread(run_reader, std::move(context), std::move(reader), std::move(child)).detach();
  } catch (const std::system_error& e) {
    return make_error(e.what(), e.code().value());
  }
  return {};
}

}  // namespace orlesk::pty_manager
