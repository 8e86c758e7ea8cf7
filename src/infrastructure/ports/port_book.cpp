// PortBook: bookings, the port choice and the listing.
#include "infrastructure/ports/port_book.hpp"

#include <algorithm>

namespace orlesk::ports {

void PortBook::Booking::remove(const std::string& session_id) { book_->records_.erase(session_id); }

std::uint16_t PortBook::Booking::choose_port(std::uint16_t preferred) {
  constexpr unsigned kCandidates = 40;
  for (unsigned k = 0; k < kCandidates; ++k) {
    unsigned p = preferred + k;
    if (p > 65535) break;
    bool booked = std::any_of(book_->records_.begin(), book_->records_.end(),
                              [&](const auto& entry) { return entry.second.port == p; });
    if (booked) continue;
    if (!book_->probe_(static_cast<std::uint16_t>(p))) return static_cast<std::uint16_t>(p);
  }
  unsigned fallback = preferred + kCandidates;
  return static_cast<std::uint16_t>(std::min(fallback, 65535u));
}

void PortBook::Booking::insert(PortRecord record) {
  std::string key = record.session_id;
  book_->records_.insert_or_assign(std::move(key), std::move(record));
}

std::vector<PortRecord> PortBook::list() {
  std::vector<PortRecord> out;
  {
    std::lock_guard lock(mutex_);
    out.reserve(records_.size());
    for (const auto& [id, record] : records_) {
      PortRecord copy = record;
      copy.listening = probe_(copy.port);
      out.push_back(std::move(copy));
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const PortRecord& a, const PortRecord& b) { return a.port < b.port; });
  return out;
}

void PortBook::release(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  records_.erase(session_id);
}

}  // namespace orlesk::ports
