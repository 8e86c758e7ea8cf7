// PtyState: the session table and its lock periods.
#include "infrastructure/pty_manager/pty_state.hpp"

#include "infrastructure/pty_manager/detail/session_table.hpp"

namespace orlesk::pty_manager {

PtyState::PtyState() : table_(std::make_shared<detail::SessionTable>()) {}

PtyState::~PtyState() { shutdown(); }

bool PtyState::contains(const std::string& session_id) const {
  std::lock_guard lock(table_->mutex);
  return table_->sessions.count(session_id) != 0;
}

std::uint64_t PtyState::insert(const std::string& session_id, std::unique_ptr<SessionWriter> writer,
                                platform::Pty master) {
  PtySession replaced;  // dropped after the lock is released
  std::lock_guard lock(table_->mutex);
  std::uint64_t serial = table_->next_serial++;
  auto [it, inserted] = table_->sessions.try_emplace(session_id);
  if (!inserted) replaced = std::move(it->second);
  it->second = PtySession{std::move(writer), std::move(master), serial};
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
