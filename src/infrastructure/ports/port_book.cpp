// PortBook: bookings, the port choice and the listing.
#include "infrastructure/ports/port_book.hpp"

#include <algorithm>

namespace orlesk::ports {

// Like every Booking method, this runs under the book's lock, which the Booking took when it was
// constructed, so it takes no lock of its own.
void PortBook::Booking::remove(const std::string& session_id) { book_->entries_.erase(session_id); }

bool PortBook::Booking::is_free(std::uint16_t port) {
  // A port already held by a record is refused without a probe.
  bool booked = std::any_of(book_->entries_.begin(), book_->entries_.end(),
                            [&](const auto& entry) { return entry.second.record.port == port; });
  if (booked) return false;
  const std::uint16_t candidate[] = {port};
  auto answer = book_->probe_(candidate);
  // If the probe answers nothing, the port counts as free; only a true first answer means a
  // listener is there.
  return answer.empty() || !answer[0];
}

std::uint16_t PortBook::Booking::choose_port(std::uint16_t preferred) {
  constexpr unsigned kCandidates = 40;
  for (unsigned k = 0; k < kCandidates; ++k) {
    // The sum is unsigned so it cannot wrap at 16 bits: with preferred 65530 the candidates are
    // 65530 to 65535, and 65536 breaks the loop.
    unsigned p = preferred + k;
    if (p > 65535) break;
    if (is_free(static_cast<std::uint16_t>(p))) return static_cast<std::uint16_t>(p);
  }
  unsigned fallback = preferred + kCandidates;
  // With preferred 3000 and every candidate taken, this answers 3040; with preferred 65530 it
  // answers min(65570, 65535) = 65535.
  return static_cast<std::uint16_t>(std::min(fallback, 65535u));
}

void PortBook::Booking::insert(PortRecord record, RunId run) {
  // The key is copied first because `record` is moved into the Entry in the same call, and the
  // order in which arguments are evaluated is unspecified.
  std::string key = record.session_id;
  book_->entries_.insert_or_assign(std::move(key), Entry{std::move(record), run});
}

std::vector<PortRecord> PortBook::list() {
  std::vector<PortRecord> out;
  {
    std::lock_guard lock(mutex_);
    out.reserve(entries_.size());
    std::vector<std::uint16_t> ports;
    for (const auto& [id, entry] : entries_) {
      out.push_back(entry.record);
      ports.push_back(entry.record.port);
    }
    // One probe covers all the ports. Answers match records by index because `out` and `ports`
    // were filled in the same order; past a short answer, a record reads as not listening.
    auto listening = probe_(ports);
    for (std::size_t i = 0; i < out.size(); ++i) out[i].listening = i < listening.size() && listening[i];
  }
  // The sort runs after the lock is released; ties keep the map's unspecified order.
  std::stable_sort(out.begin(), out.end(), [](const PortRecord& a, const PortRecord& b) { return a.port < b.port; });
  return out;
}

void PortBook::release(const std::string& session_id, std::optional<RunId> run) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(session_id);
  // If run 5's release comes after run 6 has rebooked the session, the entry carries run 6, so it
  // stays.
  if (it != entries_.end() && (!run || it->second.run == *run)) entries_.erase(it);
}

}  // namespace orlesk::ports
