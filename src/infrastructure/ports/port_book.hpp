// PortBook: which session was given which port. Guards itself with one mutex.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "infrastructure/ports/port_record.hpp"

namespace orlesk::ports {

class PortBook {
 public:
  // Copies of every record, each with `listening` freshly probed, sorted by port.
  std::vector<PortRecord> list();
  // Removes the record of `session_id`, if any.
  void release(const std::string& session_id);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, PortRecord> records_;
};

}  // namespace orlesk::ports
