// What every connection of the server needs. Held by shared pointer, so a connection kept
// alive by a pending reply never outlives it.
#pragma once

#include <memory>
#include <vector>

#include "hosts/serve/server.hpp"

namespace orlesk::serve::detail {

// A connection the server can close when it stops (I/O thread only).
class Connection {
 public:
  virtual ~Connection() = default;
  virtual void shut() noexcept = 0;
};

struct ServerShared {
  explicit ServerShared(ServerOptions o) : options(std::move(o)) {}
  ServerOptions options;
  bool stopping = false;                          // I/O thread only
  std::vector<std::weak_ptr<Connection>> open;    // I/O thread only

  void track(const std::shared_ptr<Connection>& connection) {
    std::erase_if(open, [](const std::weak_ptr<Connection>& c) { return c.expired(); });
    open.push_back(connection);
  }
};

}  // namespace orlesk::serve::detail
