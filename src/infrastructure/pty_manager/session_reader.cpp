// The session reader loop: read up to 1024 bytes, scan for marks, emit text, handle marks.
#include "infrastructure/pty_manager/session_reader.hpp"

#include <array>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>

#include "domain/common/utf8.hpp"
#include "domain/shell_marks/mark_scanner.hpp"
#include "infrastructure/pty_manager/detail/session_table.hpp"

namespace orlesk::pty_manager {

namespace {

using shell_marks::ShellMark;

// Handles one chunk. Answers false once the state is shut down; from then on nothing is
// touched, the handle included.
//
// `more`: output is already waiting behind this chunk. Its events may then be held back as a
// burst (the host delivers them together, one message to a page instead of hundreds); the
// first chunk with nothing behind it releases the burst. `holding` carries that state.
bool handle_chunk(const SessionReaderContext& c, shell_marks::ScannedChunk chunk, bool more, bool& holding) {
  std::shared_lock gate(c.table->gate);
  if (c.table->closed) return false;
  if (more && !holding) c.handle->hold_events();
  if (!chunk.output.empty()) {
    Json payload = Json::object();
    payload["project_id"] = c.session_id;
    payload["data"] = utf8_lossy(chunk.output);
    c.handle->emit("pty-output", payload);
  }
  for (const ShellMark& mark : chunk.marks) {
    if (mark.kind == ShellMark::Kind::CommandStarted) {
      c.running->mark_started(c.session_id);
    } else if (c.running->finish_started(c.session_id)) {
      // The RunningSessions lock is released before the book's lock is taken.
      c.ports->release(c.session_id);
      Json payload = Json::object();
      payload["project_id"] = c.session_id;
      payload["exit_code"] = mark.exit_code;
      c.handle->emit("project-exited", payload);
    }
  }
  if (!more && holding) c.handle->release_events();
  holding = more;
  return true;
}

void run_reader(SessionReaderContext context, platform::FileHandle reader, platform::PtyChild child) noexcept {
  try {
    shell_marks::MarkScanner scanner;
    std::array<char, 1024> buffer;
    bool holding = false;
    for (;;) {
      auto n = reader.read(buffer);
      if (!n || *n == 0) break;
      const bool more = *n == buffer.size() && reader.available().value_or(0) > 0;
      if (!handle_chunk(context, scanner.feed(std::string_view(buffer.data(), *n)), more, holding)) return;
    }
    // The shell is gone: forget its session so that the next open starts a new one.
    {
      std::shared_lock gate(context.table->gate);
      if (!context.table->closed) {
        if (holding) context.handle->release_events();
        PtySession removed;
        std::lock_guard lock(context.table->mutex);
        auto it = context.table->sessions.find(context.session_id);
        if (it != context.table->sessions.end() && it->second.serial == context.serial) {
          removed = std::move(it->second);
          context.table->sessions.erase(it);
        }
      }
    }
    reader.close();
    (void)child.wait();  // reap it; it has closed its terminal, so it is ending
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
