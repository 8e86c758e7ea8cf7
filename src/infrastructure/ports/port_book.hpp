// PortBook: which session was given which port, and by which of its runs. Guards itself with one
// mutex, which is held across the probes of a whole booking so that two bookings never hand out
// the same port.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "infrastructure/ports/port_record.hpp"
#include "infrastructure/ports/probe_port.hpp"

namespace orlesk::ports {

class PortBook {
 public:
  // Answers, for each port, whether something listens there (probe_ports); tests may count.
  using Probe = std::function<std::vector<bool>(std::span<const std::uint16_t>)>;
  // The run a booking belongs to (running::RunId); 0 for none in particular.
  using RunId = std::uint64_t;

  explicit PortBook(Probe probe = probe_ports) : probe_(std::move(probe)) {}
  PortBook(const PortBook&) = delete;
  PortBook& operator=(const PortBook&) = delete;

  // Exclusive use of the book for one booking: holds the book's lock until destroyed.
  class Booking {
   public:
    Booking(Booking&&) noexcept = default;
    // Removes the record of `session_id`, if any.
    void remove(const std::string& session_id);
    // No record holds `port` and nothing listens on it (one probe).
    bool is_free(std::uint16_t port);
    // The first of preferred, preferred + 1, ... (40 candidates, none above 65535) that no
    // record holds and nothing listens on, probed one after another; else preferred + 40, or
    // 65535 past the top, which is neither checked against the book nor probed.
    std::uint16_t choose_port(std::uint16_t preferred);
    // Inserts `record` under its session id for run `run`, replacing a record of the same id.
    void insert(PortRecord record, RunId run = 0);

   private:
    friend class PortBook;
    explicit Booking(PortBook& book) : book_(&book), lock_(book.mutex_) {}
    PortBook* book_;
    std::unique_lock<std::mutex> lock_;
  };

  // Takes the book's lock (blocking) for one booking.
  Booking book() { return Booking(*this); }

  // Copies of every record, each with `listening` freshly probed (all at once, under the lock),
  // sorted by port with a stable sort.
  std::vector<PortRecord> list();
  // Removes the record of `session_id`, if any; with `run`, only when that run booked it (a
  // later run's booking stays).
  void release(const std::string& session_id, std::optional<RunId> run = std::nullopt);

 private:
  struct Entry {
    PortRecord record;
    RunId run = 0;
  };
  Probe probe_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace orlesk::ports
