// PtyState: the session table and its lock periods.
#include "infrastructure/pty_manager/pty_state.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "infrastructure/pty_manager/detail/session_table.hpp"

namespace orlesk::pty_manager {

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
  PtySession replaced;  // dropped after the lock is released
  std::lock_guard lock(table_->mutex);
  std::uint64_t serial = table_->next_serial++;
  auto [it, inserted] = table_->sessions.try_emplace(session_id);
  if (!inserted) replaced = std::move(it->second);
  it->second = PtySession{std::move(writer), std::move(master), std::move(processes), {}, serial};
  return serial;
}

bool PtyState::remove_if_current(const std::string& session_id, std::uint64_t serial) {
  PtySession removed;
  std::lock_guard lock(table_->mutex);
  auto it = table_->sessions.find(session_id);
  if (it == table_->sessions.end() || it->second.serial != serial) return false;
  removed = std::move(it->second);
  table_->sessions.erase(it);
  return true;
}

Status PtyState::write(const std::string& session_id, std::string_view bytes) {
  std::lock_guard lock(table_->mutex);
  auto it = table_->sessions.find(session_id);
  if (it == table_->sessions.end() || !it->second.writer) return {};
  return it->second.writer->enqueue(bytes);
}

void PtyState::note_run_start(const std::string& session_id) {
  std::lock_guard lock(table_->mutex);
  auto it = table_->sessions.find(session_id);
  if (it != table_->sessions.end()) it->second.before_run = it->second.processes.list();
}

std::optional<std::pair<platform::SessionProcesses, std::vector<int>>> PtyState::run_processes(
    const std::string& session_id) {
  std::lock_guard lock(table_->mutex);
  auto it = table_->sessions.find(session_id);
  if (it == table_->sessions.end() || !it->second.before_run) return std::nullopt;
  return std::pair{it->second.processes, *it->second.before_run};
}

void PtyState::end_all_processes() {
  std::vector<platform::SessionProcesses> all;
  {
    std::lock_guard lock(table_->mutex);
    for (const auto& [id, session] : table_->sessions) all.push_back(session.processes);
  }
  if (all.empty()) return;
  for (const auto& processes : all) processes.end(processes.list(), false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < deadline &&
         std::any_of(all.begin(), all.end(), [](const auto& p) { return !p.list().empty(); })) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (const auto& processes : all) processes.end_all();
}

Status PtyState::resize(const std::string& session_id, platform::TerminalSize size) {
  std::lock_guard lock(table_->mutex);
  auto it = table_->sessions.find(session_id);
  if (it == table_->sessions.end()) return {};
  return it->second.master.resize(size);
}

void PtyState::shutdown() noexcept {
  std::unique_lock gate(table_->gate);
  table_->closed = true;
}

}  // namespace orlesk::pty_manager
