#include "infrastructure/ports/port_book.hpp"

#include <algorithm>

namespace orlesk::ports {

std::vector<PortRecord> PortBook::list() {
  std::lock_guard lock(mutex_);
  std::vector<PortRecord> out;
  out.reserve(records_.size());
  for (const auto& [id, record] : records_) out.push_back(record);
  std::stable_sort(out.begin(), out.end(), [](const PortRecord& a, const PortRecord& b) { return a.port < b.port; });
  return out;
}

void PortBook::release(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  records_.erase(session_id);
}

}  // namespace orlesk::ports
