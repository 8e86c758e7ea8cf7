// PortBook: which session was given which port. Guards itself with one mutex, which is held
// across the probes of a whole booking so that two bookings never hand out the same port.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "infrastructure/ports/port_record.hpp"
#include "infrastructure/ports/probe_port.hpp"

namespace orlesk::ports {

class PortBook {
 public:
  using Probe = std::function<bool(std::uint16_t)>;

  // `probe` answers whether something listens on a port; tests may count its calls.
  explicit PortBook(Probe probe = probe_port) : probe_(std::move(probe)) {}
  PortBook(const PortBook&) = delete;
  PortBook& operator=(const PortBook&) = delete;

  // Exclusive use of the book for one booking: holds the book's lock until destroyed.
  class Booking {
   public:
    Booking(Booking&&) noexcept = default;
    // Removes the record of `session_id`, if any.
    void remove(const std::string& session_id);
    // The first of preferred, preferred + 1, ... (40 candidates, none above 65535) that no
    // record holds and nothing answers on; else preferred + 40, or 65535 past the top, which
    // is neither checked against the book nor probed.
    std::uint16_t choose_port(std::uint16_t preferred);
    // Inserts `record` under its session id, replacing a record of the same id.
    void insert(PortRecord record);

   private:
    friend class PortBook;
    explicit Booking(PortBook& book) : book_(&book), lock_(book.mutex_) {}
    PortBook* book_;
    std::unique_lock<std::mutex> lock_;
  };

  // Takes the book's lock (blocking) for one booking.
  Booking book() { return Booking(*this); }

  // Copies of every record, each with `listening` freshly probed (under the lock), sorted by
  // port with a stable sort.
  std::vector<PortRecord> list();
  // Removes the record of `session_id`, if any.
  void release(const std::string& session_id);

 private:
  Probe probe_;
  std::mutex mutex_;
  std::unordered_map<std::string, PortRecord> records_;
};

}  // namespace orlesk::ports
