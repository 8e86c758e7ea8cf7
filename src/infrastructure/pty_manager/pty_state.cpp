// PtyState: the session table and its lock periods.
#include "infrastructure/pty_manager/pty_state.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "infrastructure/pty_manager/detail/session_table.hpp"

namespace orlesk::pty_manager {

namespace detail {

namespace {

// Types `input` for `run` with the session's lock held: the run begins, and the run before it
// in this shell keeps only the processes it has now.
Status begin_run(PtySession& session, const std::shared_ptr<SessionRun>& run, std::string_view input) {
  // The processes are listed once: the run before keeps exactly these, and the new run begins with
  // the same list noted.
  auto present = session.processes.list();
  // This is skipped when a held start is typed for its own run (from shell_ready), which then has
  // nothing to hand over.
  if (session.run && session.run != run) session.run->hand_over(present);
  session.run = run;
  run->begin(std::move(present));
  // A session without a writer begins the run but types nothing, and still succeeds.
  return session.writer ? session.writer->enqueue(input) : Status{};
}

}  // namespace

std::optional<PtySession> SessionTable::take_if_current(const std::string& session_id, std::uint64_t serial) {
  std::lock_guard lock(mutex);
  auto it = sessions.find(session_id);
  // The serial check stops a reader of an older entry from removing a newer entry under the same
  // id.
  if (it == sessions.end() || it->second.serial != serial) return std::nullopt;
  PtySession taken = std::move(it->second);
  sessions.erase(it);
  return taken;
}

void SessionTable::shell_ready(const std::string& session_id, std::uint64_t serial) {
  std::lock_guard lock(mutex);
  auto it = sessions.find(session_id);
  // A session already marked ready returns here, so held input is typed at most once.
  if (it == sessions.end() || it->second.serial != serial || it->second.ready) return;
  PtySession& session = it->second;
  session.ready = true;
  if (session.held.empty() || !session.run) return;
  // A failed write is answered to the session's next write; the run then ends with its shell.
  (void)begin_run(session, session.run, std::exchange(session.held, {}));
}

std::shared_ptr<SessionRun> SessionTable::latest_run(const std::string& session_id, std::uint64_t serial) const {
  std::lock_guard lock(mutex);
  auto it = sessions.find(session_id);
  if (it == sessions.end() || it->second.serial != serial) return nullptr;
  return it->second.run;
}

}  // namespace detail

// The table is shared so that detached readers can keep it alive after this object is gone.
PtyState::PtyState() : table_(std::make_shared<detail::SessionTable>()) {}

PtyState::~PtyState() {
  end_all_processes();
  shutdown();
}

bool PtyState::contains(const std::string& session_id) const {
  std::lock_guard lock(table_->mutex);
  return table_->sessions.count(session_id) != 0;
}

std::uint64_t PtyState::insert(const std::string& session_id, std::unique_ptr<SessionWriter> writer,
                                platform::Pty master, platform::SessionProcesses processes) {
  // This is declared before the lock guard, so a replaced entry's writer and terminal are
  // destroyed only after the lock is released.
  PtySession replaced;  // dropped after the lock is released
  std::lock_guard lock(table_->mutex);
  // The counter starts at 1 and also advances on a replacement, so no entry gets serial 0 and no
  // two entries share one.
  std::uint64_t serial = table_->next_serial++;
  auto [it, inserted] = table_->sessions.try_emplace(session_id);
  if (!inserted) replaced = std::move(it->second);
  it->second = PtySession{.writer = std::move(writer), .master = std::move(master),
                          .processes = std::move(processes), .serial = serial};
  return serial;
}

bool PtyState::remove_if_current(const std::string& session_id, std::uint64_t serial) {
  return table_->take_if_current(session_id, serial).has_value();
}

Status PtyState::write(const std::string& session_id, std::string_view bytes) {
  std::lock_guard lock(table_->mutex);
  auto it = table_->sessions.find(session_id);
  if (it == table_->sessions.end() || !it->second.writer) return {};
  PtySession& session = it->second;
  if (session.held.empty()) return session.writer->enqueue(bytes);
  // Typed after a start that waits for its shell: it goes in after the start's command.
  if (session.held.size() + bytes.size() > SessionWriter::kCapacity) {
    return make_error(std::string(SessionWriter::kFull));
  }
  session.held.append(bytes);
  return {};
}

Status PtyState::type_run(const std::string& session_id, std::shared_ptr<SessionRun> run, std::string input) {
  std::lock_guard lock(table_->mutex);
  auto it = table_->sessions.find(session_id);
  if (it == table_->sessions.end()) return make_error("The terminal's shell has ended");
  PtySession& session = it->second;
  // Before the shell is ready, the run and its input replace whatever was held; the run does not
  // begin until shell_ready types it.
  if (!session.ready) {
    session.run = std::move(run);
    session.held = std::move(input);
    return {};
  }
  return detail::begin_run(session, run, input);
}

PtyState::StoppedRun PtyState::stop_run(const std::string& session_id) {
  std::lock_guard lock(table_->mutex);
  auto it = table_->sessions.find(session_id);
  if (it == table_->sessions.end()) return {};
  PtySession& session = it->second;
  // `was_held` is read before the clear; a held run was never typed, so it is not returned as a
  // run to stop.
  StoppedRun stopped{.was_held = !session.held.empty(), .run = nullptr, .processes = session.processes};
  session.held.clear();
  if (!stopped.was_held && session.run && session.run->begun()) stopped.run = session.run;
  return stopped;
}

void PtyState::end_all_processes() {
  std::vector<platform::SessionProcesses> all;
  {
    std::lock_guard lock(table_->mutex);
    // Only copies are taken under the lock; the up-to-one-second wait below runs without it, so
    // writes and readers are not blocked.
    for (const auto& [id, session] : table_->sessions) all.push_back(session.processes);
  }
  if (all.empty()) return;
  for (const auto& processes : all) processes.end(processes.list(), false);
  // The loop polls every 20 ms and stops early once every session lists no process.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < deadline &&
         std::any_of(all.begin(), all.end(), [](const auto& p) { return !p.list().empty(); })) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Processes still present at the deadline are ended.
  for (const auto& processes : all) processes.end_all();
}

Status PtyState::resize(const std::string& session_id, platform::TerminalSize size) {
  std::lock_guard lock(table_->mutex);
  auto it = table_->sessions.find(session_id);
  if (it == table_->sessions.end()) return {};
  return it->second.master.resize(size);
}

void PtyState::shutdown() noexcept {
  // The exclusive lock waits for each reader that is handling a chunk under the shared gate; every
  // later check then sees `closed`. Calling this again only sets the flag once more.
  std::unique_lock gate(table_->gate);
  table_->closed = true;
}

}  // namespace orlesk::pty_manager
